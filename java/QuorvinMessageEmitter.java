// Receives the output of xsl:message and hands each message to the transformation's
// QuorvinErrorListener as an informational message, instead of the process's standard error.
import java.io.StringWriter;
import javax.xml.transform.ErrorListener;
import net.sf.saxon.event.PipelineConfiguration;
import net.sf.saxon.lib.DelegatingErrorListener;
import net.sf.saxon.serialize.MessageEmitter;
import net.sf.saxon.trans.XPathException;

public class QuorvinMessageEmitter extends MessageEmitter {
    private final StringWriter buffer = new StringWriter();

    @Override
    public void setPipelineConfiguration(PipelineConfiguration pipe) {
        super.setPipelineConfiguration(pipe);
        try {
            setWriter(buffer);
        } catch (XPathException e) {
            // The writer stays the default one.
        }
    }

    @Override
    public void endDocument() throws XPathException {
        super.endDocument();
        String text = buffer.toString();
        buffer.getBuffer().setLength(0);
        while (text.endsWith("\n") || text.endsWith("\r"))
            text = text.substring(0, text.length() - 1);
        QuorvinErrorListener listener = findListener();
        if (listener != null)
            listener.addMessage(QuorvinErrorListener.MESSAGE, text, 0, 0);
    }

    private QuorvinErrorListener findListener() {
        PipelineConfiguration pipe = getPipelineConfiguration();
        if (pipe == null)
            return null;
        ErrorListener listener = pipe.getErrorListener();
        if (listener instanceof DelegatingErrorListener)
            listener = ((DelegatingErrorListener) listener).getBaseErrorListener();
        return listener instanceof QuorvinErrorListener ? (QuorvinErrorListener) listener : null;
    }
}
