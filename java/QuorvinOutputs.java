// The secondary outputs of a transformation (xsl:result-document): each file is judged by the
// native side before it is opened, with the rules of the main output (never the stylesheet, a
// module, the input or a file the caller guards, never a FIFO or a device, which would block the
// transformation or never take the text). What passes is written as the processor writes it.
import java.io.File;
import java.net.URI;
import java.nio.file.Paths;
import javax.xml.transform.Result;
import javax.xml.transform.Transformer;
import javax.xml.transform.TransformerException;
import net.sf.saxon.jaxp.TransformerImpl;
import net.sf.saxon.lib.OutputURIResolver;
import net.sf.saxon.lib.StandardOutputResolver;
import net.sf.saxon.trans.XPathException;
import net.sf.saxon.trans.XsltController;

public final class QuorvinOutputs implements OutputURIResolver {
    private final long judge;
    private final OutputURIResolver next;

    private QuorvinOutputs(long judge, OutputURIResolver next) {
        this.judge = judge;
        this.next = next;
    }

    // The native judge of one transformation (0: none): why an output file must not be written,
    // in the words of a refused output, or null.
    private static native String refusal(long judge, String path);

    // The transformer's secondary outputs go through the judge from now on.
    public static void attach(Transformer transformer, long judge) {
        if (!(transformer instanceof TransformerImpl))
            return;
        XsltController controller = ((TransformerImpl)transformer).getUnderlyingController();
        OutputURIResolver current = controller.getOutputURIResolver();
        if (current instanceof QuorvinOutputs)
            current = ((QuorvinOutputs)current).next;
        if (current == null)
            current = StandardOutputResolver.getInstance();
        controller.setOutputURIResolver(new QuorvinOutputs(judge, current));
    }

    @Override
    public OutputURIResolver newInstance() {
        return new QuorvinOutputs(judge, next.newInstance());
    }

    @Override
    public Result resolve(String href, String base) throws TransformerException {
        String path = localPath(href, base);
        if (path != null && judge != 0) {
            String refusal = refusal(judge, path);
            if (refusal != null)
                throw new XPathException(refusal);
        }
        return next.resolve(href, base);
    }

    @Override
    public void close(Result result) throws TransformerException {
        next.close(result);
    }

    // The file an output names, resolved as the processor resolves it (a relative one without a
    // base from the working folder); null when it names no local file.
    private static String localPath(String href, String base) {
        try {
            URI uri = href.isEmpty() && base != null ? new URI(base) : new URI(href);
            if (!uri.isAbsolute()) {
                String from = base != null ? base : new File(System.getProperty("user.dir")).toURI().toString();
                uri = new URI(from).resolve(uri);
            }
            return "file".equals(uri.getScheme()) ? Paths.get(uri).toString() : null;
        } catch (Exception e) {
            return null; // the processor tells what is wrong with the address
        }
    }
}
