// The secondary outputs of a transformation (xsl:result-document): each file is judged by the
// native side before it is opened, with the rules of the main output (never the stylesheet, a
// module, the input or a file the caller guards, never a FIFO or a device, which would block the
// transformation or never take the text). What passes is written to a temporary file beside its
// file, which the native side puts in place once the whole transformation succeeded, or removes.
import java.io.BufferedOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.net.URI;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import javax.xml.transform.Result;
import javax.xml.transform.stream.StreamResult;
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
    // The streams opened for this transformation and not closed yet (shared by its instances).
    private final List<OutputStream> open;

    private QuorvinOutputs(long judge, OutputURIResolver next, List<OutputStream> open) {
        this.judge = judge;
        this.next = next;
        this.open = open;
    }

    // The native judge of one transformation (0: none): why an output file must not be written,
    // in the words of a refused output, or null.
    private static native String refusal(long judge, String path);
    // A new temporary file for the output to path, in its folder.
    private static native String begin(long judge, String path) throws IOException;

    // The transformer's secondary outputs go through the judge from now on.
    public static void attach(Transformer transformer, long judge) {
        if (!(transformer instanceof TransformerImpl))
            return;
        XsltController controller = ((TransformerImpl)transformer).getUnderlyingController();
        OutputURIResolver current = controller.getOutputURIResolver();
        if (current instanceof QuorvinOutputs) {
            // A failed transformation may leave its outputs open: their files are removed.
            ((QuorvinOutputs)current).closeAll();
            current = ((QuorvinOutputs)current).next;
        }
        if (current == null)
            current = StandardOutputResolver.getInstance();
        controller.setOutputURIResolver(new QuorvinOutputs(judge, current, new ArrayList<>()));
    }

    @Override
    public OutputURIResolver newInstance() {
        return new QuorvinOutputs(judge, next.newInstance(), open);
    }

    @Override
    public Result resolve(String href, String base) throws TransformerException {
        String path = localPath(href, base);
        if (path == null || judge == 0)
            return next.resolve(href, base);
        String refusal = refusal(judge, path);
        if (refusal != null)
            throw new XPathException(refusal);
        try {
            OutputStream stream = new BufferedOutputStream(new FileOutputStream(begin(judge, path)));
            synchronized (open) {
                open.add(stream);
            }
            StreamResult result = new StreamResult(stream);
            // Named by its file: relative outputs within it resolve against that.
            result.setSystemId(new File(path).toURI().toString());
            return result;
        } catch (IOException e) {
            throw new XPathException(e.getMessage());
        }
    }

    @Override
    public void close(Result result) throws TransformerException {
        OutputStream stream = result instanceof StreamResult ? ((StreamResult)result).getOutputStream() : null;
        boolean ours;
        synchronized (open) {
            ours = stream != null && open.remove(stream);
        }
        if (!ours) {
            next.close(result);
            return;
        }
        try {
            stream.close();
        } catch (IOException e) {
            throw new XPathException("Unable to write output file to " + result.getSystemId() + ": " + e.getMessage());
        }
    }

    private void closeAll() {
        synchronized (open) {
            for (OutputStream stream : open) {
                try {
                    stream.close();
                } catch (IOException e) {
                    // its file is removed
                }
            }
            open.clear();
        }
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
