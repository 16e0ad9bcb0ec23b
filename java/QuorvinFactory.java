// The transformer factory that TransformerFactory.newInstance() gives, made without its look-up
// when the answer is plain: no system property or jaxp.properties names a factory, and the first
// service declaration on the class path names Saxon's. The look-up opens every jar on the class
// path, tens of milliseconds of a short run's start; any other case still goes through it, so a
// factory placed ahead of Saxon is the one found, as before.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import javax.xml.transform.TransformerFactory;

public final class QuorvinFactory {
    private static final String PROPERTY = "javax.xml.transform.TransformerFactory";
    private static final String SERVICE = "META-INF/services/" + PROPERTY;
    private static final String SAXON = "net.sf.saxon.TransformerFactoryImpl";

    private QuorvinFactory() {}

    public static TransformerFactory newTransformerFactory() {
        if (saxonComesFirst()) {
            try {
                return new net.sf.saxon.TransformerFactoryImpl();
            } catch (LinkageError e) {
                // declared but not loadable: the look-up says what there is
            }
        }
        return TransformerFactory.newInstance();
    }

    static boolean saxonComesFirst() {
        try {
            if (System.getProperty(PROPERTY) != null)
                return false;
            String home = System.getProperty("java.home");
            if (home == null || Files.exists(Path.of(home, "conf", "jaxp.properties")))
                return false;
            // The loader the look-up's service loader uses.
            ClassLoader loader = Thread.currentThread().getContextClassLoader();
            if (loader == null)
                loader = ClassLoader.getSystemClassLoader();
            URL first = loader.getResource(SERVICE);
            if (first == null)
                return false;
            try (BufferedReader reader =
                     new BufferedReader(new InputStreamReader(first.openStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = reader.readLine()) != null;) {
                    int comment = line.indexOf('#');
                    String name = (comment >= 0 ? line.substring(0, comment) : line).trim();
                    if (!name.isEmpty())
                        return name.equals(SAXON);
                }
            }
        } catch (Exception e) {
            // unreadable: the look-up decides
        }
        return false;
    }
}
