// A stylesheet file compiled on a background thread, so that stylesheets that will be needed soon
// compile side by side while the native side does other work. It uses a compiler of its own with
// its own listener and module recorder: nothing is set on the shared configuration. Only a
// success is taken over; a failed compilation is done again in the ordinary way, which reports it.
import java.io.BufferedInputStream;
import java.io.FileInputStream;
import java.io.InputStream;
import javax.xml.transform.Templates;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.stream.StreamSource;
import net.sf.saxon.jaxp.SaxonTransformerFactory;
import net.sf.saxon.jaxp.TemplatesImpl;
import net.sf.saxon.s9api.XsltCompiler;

public class QuorvinCompilation implements Runnable {
    private final SaxonTransformerFactory factory;
    private final String path;
    private final String systemId;
    private final QuorvinModuleRecorder recorder = new QuorvinModuleRecorder();
    private final Thread thread;
    private volatile Templates templates;

    private QuorvinCompilation(SaxonTransformerFactory factory, String path, String systemId) {
        this.factory = factory;
        this.path = path;
        this.systemId = systemId;
        thread = new Thread(this, "stylesheet compilation");
        // Never keeps the VM from ending.
        thread.setDaemon(true);
    }

    // Starts compiling the file; null when the factory is not Saxon's.
    public static QuorvinCompilation start(TransformerFactory factory, String path, String systemId) {
        if (!(factory instanceof SaxonTransformerFactory))
            return null;
        QuorvinCompilation compilation = new QuorvinCompilation((SaxonTransformerFactory)factory, path, systemId);
        compilation.thread.start();
        return compilation;
    }

    @Override
    public void run() {
        try (InputStream in = new BufferedInputStream(new FileInputStream(path))) {
            XsltCompiler compiler = factory.getProcessor().newXsltCompiler();
            compiler.setErrorListener(new QuorvinErrorListener());
            compiler.setURIResolver(recorder);
            recorder.begin();
            templates = new TemplatesImpl(compiler.compile(new StreamSource(in, systemId)));
        } catch (Throwable e) {
            templates = null;
        } finally {
            recorder.stop();
        }
    }

    // Waits for the compilation; the compiled stylesheet, or null when it failed.
    public Templates await() {
        boolean interrupted = false;
        while (true) {
            try {
                thread.join();
                break;
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted)
            Thread.currentThread().interrupt();
        return templates;
    }

    public QuorvinModuleRecorder getRecorder() {
        return recorder;
    }
}
