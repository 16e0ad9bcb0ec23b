// What every parse and evaluation on the Java side obeys, as the engine's own parser does: the
// limits on documents (nesting, entity expansions, entity amplification, size) with the engine's
// messages, and a stop that the native side raises from another thread, or a deadline, looked at
// between the steps of the native side's Java thread (each parser event, each checkpoint of a
// stylesheet or expression). The limits and their messages come from the native side, which owns
// them; the stop word and the deadline live in native memory, so that raising a stop needs no
// call into Java while the Java thread is busy. Worker threads of the native side, attached
// beside it, are guarded the same way, each by a block of its own.
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import javax.xml.transform.Result;
import javax.xml.transform.Source;
import javax.xml.transform.Transformer;
import javax.xml.transform.TransformerException;
import javax.xml.transform.TransformerFactory;
import net.sf.saxon.Configuration;
import net.sf.saxon.jaxp.SaxonTransformerFactory;

public final class QuorvinGuard {
    // The limits, as the native side gave them.
    static final class Limits {
        final int maxDepth;
        final int maxExpansions;
        final long freeCharacters;
        final int maxFactor;
        final long maxCharacters;
        final String depthMessage;
        final String expansionMessage;
        final String amplificationMessage;
        final String sizeMessage;

        Limits(int maxDepth, int maxExpansions, long freeCharacters, int maxFactor, long maxCharacters,
               String depthMessage, String expansionMessage, String amplificationMessage, String sizeMessage) {
            this.maxDepth = maxDepth;
            this.maxExpansions = maxExpansions;
            this.freeCharacters = freeCharacters;
            this.maxFactor = maxFactor;
            this.maxCharacters = maxCharacters;
            this.depthMessage = depthMessage;
            this.expansionMessage = expansionMessage;
            this.amplificationMessage = amplificationMessage;
            this.sizeMessage = sizeMessage;
        }
    }

    // Ends the work of the guarded thread. An Error, so that no catch of the stylesheet's own
    // (xsl:try) or of the libraries' ordinary error handling takes it; without a stack trace,
    // which nobody reads.
    public static final class Stopped extends Error {
        private static final long serialVersionUID = 1L;

        Stopped() {
            super("The work was stopped.", null, false, false);
        }
    }

    // The native block: the stop word (int, offset 0) and the deadline (long, offset 8, in the
    // monotonic clock's nanoseconds that System.nanoTime reads on Linux; 0: none).
    private static final VarHandle STOP = MethodHandles.byteBufferViewVarHandle(int[].class, ByteOrder.nativeOrder());
    private static final VarHandle DEADLINE =
        MethodHandles.byteBufferViewVarHandle(long[].class, ByteOrder.nativeOrder());
    private static final int CLOCK_EVERY = 256;

    private static volatile Limits limits;
    private static volatile ByteBuffer block;
    private static volatile Thread guarded;
    private static int untilClock; // the guarded thread's own

    // A worker thread of the native side, beside the guarded one: a block of its own.
    private static final class Worker {
        final ByteBuffer block;
        int untilClock;

        Worker(ByteBuffer block) {
            this.block = block;
        }
    }

    private static final ThreadLocal<Worker> WORKER = new ThreadLocal<>();

    private QuorvinGuard() {}

    // Called once on the native side's Java thread, whose work the stop and the deadline end.
    public static synchronized void install(ByteBuffer stopBlock, int maxDepth, int maxExpansions, long freeCharacters,
                                            int maxFactor, long maxCharacters, String depthMessage,
                                            String expansionMessage, String amplificationMessage,
                                            String sizeMessage) {
        limits = new Limits(maxDepth, maxExpansions, freeCharacters, maxFactor, maxCharacters, depthMessage,
                            expansionMessage, amplificationMessage, sizeMessage);
        block = stopBlock == null ? null : stopBlock.order(ByteOrder.nativeOrder());
        guarded = Thread.currentThread();
        // The program never prints, and neither do the libraries in its VM: Saxon prints the
        // whole stack of a recursion that ran out before it reports it, thousands of lines.
        // What they print is kept (the last part of it) instead.
        if (!(System.err instanceof KeptOutput))
            System.setErr(new KeptOutput());
        // Classes that a recursion which ran out needs while it unwinds are made ready on a
        // healthy stack: a class whose set-up fails there stays broken for the VM's life.
        try {
            // (frames of the runtime's own modules, as a stack printed there has them)
            for (StackTraceElement frame : Thread.currentThread().getStackTrace())
                frame.toString();
            Class.forName("net.sf.saxon.trans.XPathException");
        } catch (Throwable e) {
            // nothing to get ready
        }
    }

    // Called on a worker thread of the native side: its work is ended by the stop word and the
    // deadline of its own block, laid out as the guarded thread's.
    public static void guardWorker(ByteBuffer stopBlock) {
        WORKER.set(stopBlock == null ? null : new Worker(stopBlock.order(ByteOrder.nativeOrder())));
    }

    // The standard error of the VM's libraries: the last KEPT characters of what they print.
    static final class KeptOutput extends PrintStream {
        private static final int KEPT = 64 << 10;

        KeptOutput() {
            super(new ByteArrayOutputStream() {
                @Override
                public synchronized void write(byte[] bytes, int offset, int length) {
                    if (count + length > KEPT)
                        reset();
                    super.write(bytes, offset, Math.min(length, KEPT));
                }

                @Override
                public synchronized void write(int b) {
                    if (count >= KEPT)
                        reset();
                    super.write(b);
                }
            }, true, StandardCharsets.UTF_8);
        }
    }

    static Limits limits() {
        Limits known = limits;
        if (known == null) {
            // Not installed (a class used on its own): the engine's values, plain words.
            known = new Limits(10000, 50000, 1000000, 10, 256L << 20,
                               "Nesting depth exceeds the maximum of 10000 levels",
                               "parser has encountered more than '50000' entity expansions in the document; "
                                   + "this is the limit imposed by the application",
                               "Entity references expand to more than 10 times the document's own text "
                                   + "(over 1000000 characters): the document is refused as an entity amplification",
                               "The document's text exceeds 268435456 characters");
            limits = known;
        }
        return known;
    }

    // Throws Stopped on the guarded thread once a stop was raised or the deadline passed.
    public static void check() {
        if (Thread.currentThread() != guarded) {
            checkWorker();
            return;
        }
        ByteBuffer words = block;
        if (words == null)
            return;
        if ((int)STOP.getOpaque(words, 0) != 0)
            throw new Stopped();
        if (--untilClock > 0)
            return;
        untilClock = CLOCK_EVERY;
        checkDeadline(words);
    }

    private static void checkWorker() {
        Worker worker = WORKER.get();
        if (worker == null)
            return;
        if ((int)STOP.getOpaque(worker.block, 0) != 0)
            throw new Stopped();
        if (--worker.untilClock > 0)
            return;
        worker.untilClock = CLOCK_EVERY;
        checkDeadline(worker.block);
    }

    private static void checkDeadline(ByteBuffer words) {
        long deadline = (long)DEADLINE.getOpaque(words, 8);
        if (deadline != 0 && System.nanoTime() - deadline >= 0)
            throw new Stopped();
    }

    // The guard on a Saxon configuration: every document and stylesheet it parses goes through
    // QuorvinGuardedReader, and every stylesheet it compiles gets checkpoints.
    public static void installOn(Configuration configuration) {
        configuration.setSourceParserClass(QuorvinGuardedReader.class.getName());
        configuration.setStyleParserClass(QuorvinGuardedReader.class.getName());
        configuration.getDefaultXsltCompilerInfo().setCodeInjector(new QuorvinCheckpoints());
    }

    public static boolean installOn(TransformerFactory factory) {
        if (!(factory instanceof SaxonTransformerFactory))
            return false;
        installOn(((SaxonTransformerFactory)factory).getConfiguration());
        return true;
    }

    // A transformation whose failures all come back as a TransformerException with words a user
    // can read: a stop, the stack or the heap running out, an array that grew past what Java can
    // index (whose message is only the overflowed number).
    public static void transform(Transformer transformer, Source source, Result result) throws TransformerException {
        try {
            transformer.transform(source, result);
        } catch (TransformerException e) {
            Throwable cause = fault(e);
            if (cause != null)
                throw new TransformerException(describe(cause));
            // A parser's refusal in its own words.
            org.xml.sax.SAXParseException parse = QuorvinErrorListener.parseCause(e);
            if (parse != null && parse.getMessage() != null)
                throw new TransformerException(parse.getMessage());
            throw e;
        } catch (Stopped e) {
            throw new TransformerException(e.getMessage());
        } catch (StackOverflowError | OutOfMemoryError e) {
            throw new TransformerException(describe(e));
        } catch (RuntimeException e) {
            Throwable cause = fault(e);
            throw new TransformerException(describe(cause != null ? cause : e));
        }
    }

    // A stop, an exhausted resource or an overflow somewhere in the chain of causes.
    static Throwable fault(Throwable e) {
        for (Throwable cause = e; cause != null; cause = cause.getCause()) {
            if (cause instanceof Stopped || cause instanceof StackOverflowError || cause instanceof OutOfMemoryError
                || overflowed(cause))
                return cause;
            if (cause.getCause() == cause)
                break;
        }
        return null;
    }

    // An array index or size that overflowed: its message is only the number.
    static boolean overflowed(Throwable e) {
        if (!(e instanceof NegativeArraySizeException || e instanceof ArrayIndexOutOfBoundsException))
            return false;
        String message = e.getMessage();
        return message == null || message.matches("(Index )?-\\d+.*");
    }

    static String describe(Throwable e) {
        if (e instanceof Stopped)
            return e.getMessage();
        if (e instanceof StackOverflowError)
            return "The stylesheet or expression recurses too deeply (the stack ran out).";
        if (e instanceof OutOfMemoryError || overflowed(e))
            return "The work ran out of memory: a text or a sequence grew past what Java can hold.";
        String message = e.getMessage();
        return message == null || message.isEmpty() ? e.getClass().getName() : message;
    }
}
