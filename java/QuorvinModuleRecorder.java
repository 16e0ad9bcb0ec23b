// Notes every stylesheet module that a compilation includes or imports, so that the native side
// can tell when a compiled stylesheet is out of date. Resolution itself is left to the processor.
import java.net.URI;
import java.nio.file.Paths;
import java.util.ArrayList;
import javax.xml.transform.Source;
import javax.xml.transform.URIResolver;

public class QuorvinModuleRecorder implements URIResolver {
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

    // The compilation is over: later look-ups (document() at run time) are not modules.
    public void stop() {
        recording = false;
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
