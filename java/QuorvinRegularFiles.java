// Reads what the processor loads (a DTD a DOCTYPE names, an external entity, a stylesheet module,
// a document of document() or doc(), the text of unparsed-text(), the files of collection()) only
// from regular files, as the native engine does: a FIFO would block the work for ever, a device
// never end. Each file passed enters the native run's ledger as read, so that no output of the
// run replaces it. Wraps the resolvers the processor had, which still map what they know.
import java.io.IOException;
import java.io.Reader;
import java.net.URI;
import java.nio.file.Paths;
import java.util.Iterator;
import javax.xml.transform.TransformerFactory;
import net.sf.saxon.Configuration;
import net.sf.saxon.expr.XPathContext;
import net.sf.saxon.jaxp.SaxonTransformerFactory;
import net.sf.saxon.lib.CollectionFinder;
import net.sf.saxon.lib.ParseOptions;
import net.sf.saxon.lib.Resource;
import net.sf.saxon.lib.ResourceCollection;
import net.sf.saxon.lib.StandardUnparsedTextResolver;
import net.sf.saxon.lib.UnparsedTextURIResolver;
import net.sf.saxon.om.SpaceStrippingRule;
import net.sf.saxon.trans.XPathException;
import org.xml.sax.EntityResolver;
import org.xml.sax.InputSource;
import org.xml.sax.SAXException;

public final class QuorvinRegularFiles implements EntityResolver {
    private final EntityResolver next;

    private QuorvinRegularFiles(EntityResolver next) {
        this.next = next;
    }

    // unparsed-text() and its kin: the file is looked at before it is opened.
    private static final class Texts implements UnparsedTextURIResolver {
        private final UnparsedTextURIResolver next;

        Texts(UnparsedTextURIResolver next) {
            this.next = next;
        }

        @Override
        public Reader resolve(URI uri, String encoding, Configuration config) throws XPathException {
            String refusal = refusal(uri == null ? null : uri.toString());
            if (refusal != null)
                throw new XPathException(refusal, "FOUT1170");
            return next.resolve(uri, encoding, config);
        }
    }

    // collection(): a catalog file, and each resource of a folder, looked at before anything of
    // them is read (the processor opens each resource to find its kind).
    private static final class Collections implements CollectionFinder {
        private final CollectionFinder next;

        Collections(CollectionFinder next) {
            this.next = next;
        }

        @Override
        public ResourceCollection findCollection(XPathContext context, String uri) throws XPathException {
            if (uri != null) {
                String path = localPath(uri);
                if (path == null || !new java.io.File(path).isDirectory())
                    refuse(uri);
            }
            ResourceCollection found = next.findCollection(context, uri);
            return found == null ? null : new Guarded(found);
        }
    }

    private static final class Guarded implements ResourceCollection {
        private final ResourceCollection next;

        Guarded(ResourceCollection next) {
            this.next = next;
        }

        @Override
        public String getCollectionURI() {
            return next.getCollectionURI();
        }

        @Override
        public Iterator<String> getResourceURIs(XPathContext context) throws XPathException {
            return next.getResourceURIs(context);
        }

        @Override
        public Iterator<? extends Resource> getResources(XPathContext context) throws XPathException {
            for (Iterator<String> uris = next.getResourceURIs(context); uris.hasNext();)
                refuse(uris.next());
            return next.getResources(context);
        }

        @Override
        public boolean isStable(XPathContext context) {
            return next.isStable(context);
        }

        @Override
        public boolean stripWhitespace(SpaceStrippingRule rules) {
            return next.stripWhitespace(rules);
        }
    }

    private static void refuse(String uri) throws XPathException {
        String refusal = refusal(uri);
        if (refusal != null)
            throw new XPathException(refusal, "FODC0002");
    }

    // Every parse and load of the factory's processor (the documents, the stylesheets) from now
    // on.
    public static void install(TransformerFactory factory) {
        if (!(factory instanceof SaxonTransformerFactory))
            return;
        Configuration config = ((SaxonTransformerFactory)factory).getConfiguration();
        ParseOptions options = config.getParseOptions();
        EntityResolver current = options.getEntityResolver();
        if (!(current instanceof QuorvinRegularFiles))
            options.setEntityResolver(new QuorvinRegularFiles(current));
        UnparsedTextURIResolver texts = config.getUnparsedTextURIResolver();
        if (!(texts instanceof Texts))
            config.setUnparsedTextURIResolver(new Texts(texts != null ? texts : new StandardUnparsedTextResolver()));
        CollectionFinder collections = config.getCollectionFinder();
        if (collections != null && !(collections instanceof Collections))
            config.setCollectionFinder(new Collections(collections));
    }

    // The native engine's own check: "not a regular file: a FIFO" for a path that names
    // anything but a regular file, null otherwise; a path passed enters the run's ledger.
    private static native String readRefusal(String path);

    // "Unable to open PATH: not a regular file: a FIFO" when the address names a local file that
    // is not a regular one; null for a regular file, a file that is not there (its reader says
    // so) and any other address.
    static String refusal(String systemId) {
        String path = localPath(systemId);
        if (path == null)
            return null;
        String reason;
        try {
            reason = readRefusal(path);
        } catch (UnsatisfiedLinkError e) {
            // Used without the native engine: Java's own look.
            java.io.File file = new java.io.File(path);
            reason = file.exists() && !file.isFile() ? "not a regular file" : null;
        }
        if (reason != null)
            return "Unable to open " + path + ": " + reason;
        QuorvinModuleRecorder.noteRead(path);
        return null;
    }

    @Override
    public InputSource resolveEntity(String publicId, String systemId) throws SAXException, IOException {
        String refusal = refusal(systemId);
        if (refusal != null)
            throw new SAXException(refusal);
        return next != null ? next.resolveEntity(publicId, systemId) : null;
    }

    static String localPath(String systemId) {
        if (systemId == null)
            return null;
        try {
            URI uri = new URI(systemId);
            return "file".equals(uri.getScheme()) ? Paths.get(uri).toString() : null;
        } catch (Exception e) {
            return null; // not a file address: nothing of ours to look at
        }
    }
}
