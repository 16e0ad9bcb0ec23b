// Sets up, on a thread of its own, what Saxon's first compilation and first transform would
// otherwise set up one after the other on the thread that waits for them: the time-zone rules
// (read for the stylesheet's current date and time), the character tables of number formatting
// and regular expressions, and the lookup of the XML parser. Class set-up is shared by the VM's
// threads, so the thread that needs a class next finds it ready or waits only for the rest.
import javax.xml.parsers.SAXParserFactory;

public final class QuorvinWarmUp implements Runnable {
    private QuorvinWarmUp() {}

    public static void start() {
        Thread thread = new Thread(new QuorvinWarmUp(), "warm-up");
        thread.setDaemon(true); // never keeps the VM from ending
        thread.start();
    }

    @Override
    public void run() {
        try {
            java.time.ZonedDateTime.now();
        } catch (Throwable e) {
            // nothing to get ready
        }
        try {
            Class.forName("net.sf.saxon.expr.number.NumberFormatter", true, QuorvinWarmUp.class.getClassLoader());
        } catch (Throwable e) {
            // nothing to get ready
        }
        try {
            SAXParserFactory factory = SAXParserFactory.newInstance();
            factory.setNamespaceAware(true);
            factory.newSAXParser();
        } catch (Throwable e) {
            // nothing to get ready
        }
    }
}
