// Notes every stylesheet module that a compilation includes or imports, and every other file its
// parser opens on the compiling thread (a DTD, an external entity), so that the native side can
// tell when a compiled stylesheet is out of date and which files its runs read. Resolution itself
// is left to the processor.
import java.net.URI;
import java.nio.file.Paths;
import java.util.ArrayList;
import javax.xml.transform.Source;
import javax.xml.transform.URIResolver;

public class QuorvinModuleRecorder implements URIResolver {
    // The recorder of the compilation running on this thread, if any.
    private static final ThreadLocal<QuorvinModuleRecorder> compiling = new ThreadLocal<>();

    private final ArrayList<String> paths = new ArrayList<>();
    private boolean allFiles = true;
    private boolean recording = true;

    public QuorvinModuleRecorder() {
    }

    @Override
    public Source resolve(String href, String base) {
        if (!recording)
            return null;
        try {
            URI uri = base == null || base.isEmpty() ? new URI(href) : new URI(base).resolve(href);
            if ("file".equals(uri.getScheme()) && uri.getFragment() == null)
                paths.add(Paths.get(uri).toString());
            else
                allFiles = false;
        } catch (Exception e) {
            allFiles = false;
        }
        return null;
    }

    // A compilation starts on this thread: what its parser opens here is recorded.
    public void begin() {
        compiling.set(this);
    }

    // The compilation is over: later look-ups (document() at run time) are not modules.
    public void stop() {
        recording = false;
        if (compiling.get() == this)
            compiling.remove();
    }

    // A local file the parser opens on this thread.
    static void noteRead(String path) {
        QuorvinModuleRecorder recorder = compiling.get();
        if (recorder != null && recorder.recording)
            recorder.paths.add(path);
    }

    // False when a module came from somewhere other than a local file.
    public boolean isAllFiles() {
        return allFiles;
    }

    public int getModuleCount() {
        return paths.size();
    }

    public String getModulePath(int i) {
        return i >= 0 && i < paths.size() ? paths.get(i) : null;
    }
}
