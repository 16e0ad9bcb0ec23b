// Reads the external entities of what the processor parses (a DTD a DOCTYPE names, an external
// entity) only from regular files, as the native engine does: a FIFO would block the parse for
// ever, a device never end. Wraps the entity resolver the processor had, which still maps what
// it knows.
import java.io.IOException;
import java.net.URI;
import java.nio.file.Paths;
import javax.xml.transform.TransformerFactory;
import net.sf.saxon.Configuration;
import net.sf.saxon.jaxp.SaxonTransformerFactory;
import net.sf.saxon.lib.ParseOptions;
import org.xml.sax.EntityResolver;
import org.xml.sax.InputSource;
import org.xml.sax.SAXException;

public final class QuorvinRegularFiles implements EntityResolver {
    private final EntityResolver next;

    private QuorvinRegularFiles(EntityResolver next) {
        this.next = next;
    }

    // Every parse of the factory's processor (the documents, the stylesheets) from now on.
    public static void install(TransformerFactory factory) {
        if (!(factory instanceof SaxonTransformerFactory))
            return;
        Configuration config = ((SaxonTransformerFactory)factory).getConfiguration();
        ParseOptions options = config.getParseOptions();
        EntityResolver current = options.getEntityResolver();
        if (!(current instanceof QuorvinRegularFiles))
            options.setEntityResolver(new QuorvinRegularFiles(current));
    }

    // The native engine's own check: "not a regular file: a FIFO" for a path that names
    // anything but a regular file, null otherwise.
    private static native String notRegularFileReason(String path);

    @Override
    public InputSource resolveEntity(String publicId, String systemId) throws SAXException, IOException {
        String path = localPath(systemId);
        if (path != null) {
            String reason = notRegularFileReason(path);
            if (reason != null)
                throw new SAXException("Unable to open " + path + ": " + reason);
        }
        return next != null ? next.resolveEntity(publicId, systemId) : null;
    }

    private static String localPath(String systemId) {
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
