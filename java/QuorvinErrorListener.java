// Collects the warnings and errors of a stylesheet compilation or a transformation, and the
// xsl:message output that QuorvinMessageEmitter hands over, for the native side to read.
import java.util.ArrayList;
import javax.xml.transform.ErrorListener;
import javax.xml.transform.SourceLocator;
import javax.xml.transform.TransformerException;
import org.xml.sax.SAXParseException;

public class QuorvinErrorListener implements ErrorListener {
    public static final int WARNING = 1;
    public static final int ERROR = 2;
    public static final int MESSAGE = 3;

    private static final class Entry {
        final int type;
        final String text;
        final int line;
        final int column;

        Entry(int type, String text, int line, int column) {
            this.type = type;
            this.text = text;
            this.line = line;
            this.column = column;
        }
    }

    private final ArrayList<Entry> messages = new ArrayList<>();
    private int errorCount;

    public QuorvinErrorListener() {
    }

    @Override
    public void warning(TransformerException e) {
        // A processor that announces it runs an older stylesheet version reports no fault: keep it
        // informational so that it never stands as the failure text of a later error.
        add(isVersionNotice(e) ? MESSAGE : WARNING, e);
    }

    @Override
    public void error(TransformerException e) {
        errorCount++;
        add(ERROR, e);
    }

    @Override
    public void fatalError(TransformerException e) {
        // Not rethrown: the processor goes on and reports every compile error of the stylesheet.
        errorCount++;
        add(ERROR, e);
    }

    public void addMessage(int type, String text, int line, int column) {
        String said = text == null ? "" : text;
        // A processor that reports a parser's error twice (once as the parser's, once as its
        // own) gives one message.
        if (type != MESSAGE && !messages.isEmpty()) {
            Entry last = messages.get(messages.size() - 1);
            if (last.type == type && last.text.equals(said))
                return;
        }
        messages.add(new Entry(type, said, Math.max(line, 0), Math.max(column, 0)));
    }

    public int getMessageCount() {
        return messages.size();
    }

    public int getTotalErrorCount() {
        return errorCount;
    }

    public int getMessageType(int i) {
        return valid(i) ? messages.get(i).type : 0;
    }

    public String getMessage(int i) {
        return valid(i) ? messages.get(i).text : "";
    }

    public int getMessageLine(int i) {
        return valid(i) ? messages.get(i).line : 0;
    }

    public int getMessageCol(int i) {
        return valid(i) ? messages.get(i).column : 0;
    }

    private boolean valid(int i) {
        return i >= 0 && i < messages.size();
    }

    private void add(int type, TransformerException e) {
        String text = e.getMessage();
        if (text == null || text.isEmpty())
            text = e.toString();
        int line = 0;
        int column = 0;
        SourceLocator locator = e.getLocator();
        if (locator != null) {
            line = locator.getLineNumber();
            column = locator.getColumnNumber();
        }
        // A parser's error in its own words and at its own place ("Error reported by XML
        // parser" is the processor's wrapping of it).
        SAXParseException parse = parseCause(e);
        if (parse != null && parse.getMessage() != null) {
            text = parse.getMessage();
            if (parse.getLineNumber() > 0) {
                line = parse.getLineNumber();
                column = Math.max(parse.getColumnNumber(), 0);
            }
        }
        addMessage(type, text, line, column);
    }

    static SAXParseException parseCause(Throwable e) {
        for (Throwable cause = e; cause != null; cause = cause.getCause()) {
            if (cause instanceof SAXParseException)
                return (SAXParseException)cause;
            if (cause.getCause() == cause)
                break;
        }
        return null;
    }

    private static boolean isVersionNotice(TransformerException e) {
        String text = e.getMessage();
        return text != null && text.startsWith("Running an XSLT 1");
    }
}
