// Sets up, on a thread of its own, what Saxon's first compilation and first transform would
// otherwise set up one after the other on the thread that waits for them: the time-zone rules
// (read for the stylesheet's current date and time), the character tables of number formatting
// and regular expressions, the XML parser with the JDK's XML set-up under it, and Saxon's
// compiler and run time themselves, by compiling and running a small stylesheet with a factory
// of its own (nothing is set on the engine's factory). Classes are set up once for the whole VM
// and the just-in-time compiler counts every thread's calls, so the thread that compiles the
// user's stylesheet meanwhile finds much of it ready.
import java.io.StringReader;
import java.io.StringWriter;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.xml.transform.Templates;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.stream.StreamResult;
import javax.xml.transform.stream.StreamSource;

public final class QuorvinWarmUp implements Runnable {
    // The common instructions and functions of checking and reporting stylesheets.
    private static final String STYLESHEET = String.join("\n",
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>",
        " <xsl:output method='xml' indent='yes'/>",
        " <xsl:param name='limit' select='2'/>",
        " <xsl:template match='/'><report><xsl:apply-templates select='*' mode='check'/>",
        "  <xsl:comment><xsl:value-of select='count(//*)'/></xsl:comment></report></xsl:template>",
        " <xsl:template match='*' mode='check'><xsl:variable name='n' select='count(*)'/>",
        "  <xsl:choose>",
        "   <xsl:when test='$n &gt; $limit and not(normalize-space(@id))'>",
        "    <failed location='{name()}'><xsl:attribute name='n' select='$n'/><xsl:number level='any'/>",
        "     <xsl:text>Too many: </xsl:text><xsl:value-of select='concat(local-name(), \"/\", $n)'/></failed>",
        "   </xsl:when>",
        "   <xsl:otherwise><xsl:if test=\"translate(substring(@id, 1, 1), 'abc', 'ABC') = 'A'\">",
        "    <passed><xsl:value-of select='namespace-uri(), string-length(@id), number(@n) * 2'/></passed>",
        "   </xsl:if></xsl:otherwise>",
        "  </xsl:choose>",
        "  <xsl:for-each select='@*'><attribute name='{name(.)}' value='{.}'/></xsl:for-each>",
        "  <xsl:apply-templates select='*[not(@id) or @id = current()/@id] | text()[normalize-space()]'",
        "   mode='check'/>",
        " </xsl:template>",
        " <xsl:template match='text()' mode='check'><xsl:value-of select='upper-case(.)'/></xsl:template>",
        "</xsl:stylesheet>");
    private static final String DOCUMENT =
        "<a id='a1' n='3'><b id='a1'>one</b><b id='b2'/><b><c/><c/><c/></b><!-- c --><?p x?></a>";

    private static final AtomicBoolean STARTED = new AtomicBoolean();

    private QuorvinWarmUp() {}

    // Once per VM: each engine the program makes sets Saxon up again, the VM's classes only once.
    public static void start() {
        if (STARTED.getAndSet(true))
            return;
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
            Class.forName("net.sf.saxon.expr.number.NumberFormatter", true,
                          QuorvinWarmUp.class.getClassLoader());
        } catch (Throwable e) {
            // nothing to get ready
        }
        try {
            new QuorvinGuardedReader(); // the parser of every parse, and the JDK's XML set-up under it
        } catch (Throwable e) {
            // nothing to get ready
        }
        try {
            // Guarded as the engine's factory is, so that the same parser and checkpoints run.
            TransformerFactory factory = new net.sf.saxon.TransformerFactoryImpl();
            QuorvinGuard.installOn(factory);
            factory.setErrorListener(new QuorvinErrorListener());
            Templates templates =
                factory.newTemplates(new StreamSource(new StringReader(STYLESHEET), "warm-up.xsl"));
            for (int round = 0; round < 4; ++round)
                templates.newTransformer().transform(
                    new StreamSource(new StringReader(DOCUMENT), "warm-up.xml"),
                    new StreamResult(new StringWriter()));
        } catch (Throwable e) {
            // nothing to get ready
        }
    }
}
