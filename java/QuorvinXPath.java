// XPath 2.0 over a document text for the native side. Saxon parses the text (no external DTD or
// entity is read; the engine's limits on documents hold, QuorvinGuardedReader) and evaluates from
// the document node or from an element named by its element-index path; nothing is loaded by the
// expression (doc() and collection() are refused). The parse, every repeated part of the
// expression and every item read look at the native side's stop (QuorvinGuard).
// At most `cap` items are read from the result, lazily, so a huge sequence is never built. Nodes
// come back as the element-index path of the node (or of its parent) and what picks the node
// there; the native side finds them in its own DOM of the same text.
import java.io.Reader;
import java.io.StringReader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.CharBuffer;
import java.util.Arrays;
import java.util.HashMap;
import java.util.Map;
import javax.xml.XMLConstants;
import javax.xml.transform.ErrorListener;
import javax.xml.transform.TransformerException;
import javax.xml.transform.URIResolver;
import javax.xml.transform.sax.SAXSource;
import net.sf.saxon.Configuration;
import net.sf.saxon.om.AxisInfo;
import net.sf.saxon.om.NodeInfo;
import net.sf.saxon.pattern.NodeKindTest;
import net.sf.saxon.s9api.DocumentBuilder;
import net.sf.saxon.s9api.Processor;
import net.sf.saxon.s9api.QName;
import net.sf.saxon.s9api.SaxonApiException;
import net.sf.saxon.s9api.WhitespaceStrippingPolicy;
import net.sf.saxon.s9api.XPathCompiler;
import net.sf.saxon.s9api.XPathSelector;
import net.sf.saxon.s9api.XdmItem;
import net.sf.saxon.s9api.XdmNode;
import net.sf.saxon.s9api.XdmSequenceIterator;
import net.sf.saxon.trans.XPathException;
import net.sf.saxon.tree.iter.AxisIterator;
import net.sf.saxon.type.Type;
import org.xml.sax.InputSource;
import org.xml.sax.XMLReader;

public final class QuorvinXPath {
    // Item kinds, as the native side reads them.
    public static final int ELEMENT = 0;
    public static final int ATTRIBUTE = 1;
    public static final int TEXT = 2;
    public static final int COMMENT = 3;
    public static final int PROCESSING_INSTRUCTION = 4;
    public static final int DOCUMENT = 5;
    public static final int NAMESPACE = 6;
    public static final int ATOMIC = 7;
    public static final int FUNCTION = 8;

    private static final String XS = "http://www.w3.org/2001/XMLSchema";

    // The results, read by the native side.
    public int count;
    public int[] kinds;
    // Atomic values, function items and namespace nodes: their text, at most valueLimit + 1
    // characters (so that the reader knows it was longer).
    public String[] values;
    // Item i's path: paths[pathStarts[i]] up to paths[pathStarts[i + 1]], 1-based positions among
    // element children from the document node down. An element's own path; the parent's for
    // attributes, texts, comments and processing instructions.
    public int[] pathStarts;
    public int[] paths;
    // Texts, comments and processing instructions: the 1-based position among the parent's
    // children of that kind (a text node is one run of character data).
    public int[] ordinals;
    // Attributes: namespace URI and local name.
    public String[] uris;
    public String[] names;
    public boolean capped;
    // When the evaluation failed: the error's local code ("XPST0003") or "", and its message.
    public String errorCode = "";
    public String errorMessage;
    // The evaluation ended at a stop of the native side (or its deadline).
    public boolean stopped;

    private int pathLength;
    private final Map<NodeInfo, int[]> elementPaths = new HashMap<>();
    private final Map<NodeInfo, Cursor[]> cursors = new HashMap<>();

    private static Processor processor;

    private QuorvinXPath(int cap) {
        allocate(Math.max(1, Math.min(cap, 64)));
        paths = new int[64];
    }

    private void allocate(int n) {
        kinds = Arrays.copyOf(kinds == null ? new int[0] : kinds, n);
        values = Arrays.copyOf(values == null ? new String[0] : values, n);
        pathStarts = Arrays.copyOf(pathStarts == null ? new int[0] : pathStarts, n + 1);
        ordinals = Arrays.copyOf(ordinals == null ? new int[0] : ordinals, n);
        uris = Arrays.copyOf(uris == null ? new String[0] : uris, n);
        names = Arrays.copyOf(names == null ? new String[0] : names, n);
    }

    // text: the document as UTF-16 code units in the platform's byte order (a direct buffer
    // over the caller's memory, read only during the call). contextPath: the context element's
    // element-index path, empty for the document node. firstNodeOnly: stop at the first node
    // (atomic values are passed over and not kept). cap: the most items read.
    public static QuorvinXPath evaluate(ByteBuffer text, int[] contextPath, String expression, int cap,
                                        int valueLimit, boolean firstNodeOnly) {
        QuorvinXPath result = new QuorvinXPath(cap);
        try {
            result.run(text, contextPath, expression, cap, valueLimit, firstNodeOnly);
        } catch (SaxonApiException e) {
            result.fail(e, e.getErrorCode() == null ? "" : e.getErrorCode().getLocalName());
        } catch (Throwable e) {
            // Dynamic errors arrive unchecked from the iterator; a stack or heap exhausted by
            // the expression ends the evaluation the same way.
            result.fail(e, codeOf(e));
        }
        result.elementPaths.clear();
        result.cursors.clear();
        return result;
    }

    private void run(ByteBuffer text, int[] contextPath, String expression, int cap, int valueLimit,
                     boolean firstNodeOnly) throws SaxonApiException {
        Processor saxon = processor();
        XdmNode document = parse(saxon, text);
        NodeInfo context = document.getUnderlyingNode();
        for (int position : contextPath) {
            context = nthChild(context, position, NodeKindTest.ELEMENT);
            if (context == null) {
                errorMessage = "The context element was not found in the document.";
                return;
            }
        }
        XPathCompiler compiler = saxon.newXPathCompiler();
        compiler.setLanguageVersion("2.0");
        // The prefixes in scope at the context (at the document element from the document node),
        // its default namespace as the default for element names, and xs.
        NodeInfo scope = context.getNodeKind() == Type.DOCUMENT ? firstChild(context, NodeKindTest.ELEMENT) : context;
        if (scope != null) {
            AxisIterator namespaces = scope.iterateAxis(AxisInfo.NAMESPACE, NodeKindTest.NAMESPACE);
            for (NodeInfo binding; (binding = namespaces.next()) != null; ) {
                if (!binding.getLocalPart().equals("xml"))
                    compiler.declareNamespace(binding.getLocalPart(), binding.getStringValue());
            }
        }
        compiler.declareNamespace("xs", XS);
        XPathSelector selector = compiler.compile(expression).load();
        selector.setURIResolver(REFUSE_DOCUMENTS);
        selector.setContextItem(new XdmNode(context));
        XdmSequenceIterator<XdmItem> items = selector.iterator();
        int read = 0;
        while (read < cap && items.hasNext()) {
            QuorvinGuard.check();
            XdmItem item = items.next();
            ++read;
            if (firstNodeOnly && !(item instanceof XdmNode))
                continue;
            add(item, valueLimit);
            if (firstNodeOnly)
                return;
        }
        capped = read >= cap;
    }

    private static synchronized Processor processor() {
        if (processor == null) {
            // Its expressions get checkpoints, so that a stop ends them.
            Processor saxon = new Processor(new QuorvinCheckpoints.XPathConfiguration());
            Configuration configuration = saxon.getUnderlyingConfiguration();
            // Failures come back as exceptions; nothing is printed.
            configuration.setErrorListener(new ErrorListener() {
                @Override
                public void warning(TransformerException e) {}

                @Override
                public void error(TransformerException e) {}

                @Override
                public void fatalError(TransformerException e) {}
            });
            configuration.setURIResolver(REFUSE_DOCUMENTS);
            configuration.setCollectionFinder((context, uri) -> {
                throw new XPathException(new Refusal("Collections are not read here: " + uri));
            });
            configuration.setUnparsedTextURIResolver((uri, encoding, config) -> {
                throw new XPathException(new Refusal("Files are not read here: " + uri));
            });
            processor = saxon;
        }
        return processor;
    }

    private static XdmNode parse(Processor saxon, ByteBuffer text) throws SaxonApiException {
        DocumentBuilder builder = saxon.newDocumentBuilder();
        builder.setWhitespaceStrippingPolicy(WhitespaceStrippingPolicy.NONE);
        builder.setLineNumbering(false);
        builder.setDTDValidation(false);
        CharBuffer chars = text.order(ByteOrder.nativeOrder()).asCharBuffer();
        return builder.build(new SAXSource(newReader(), new InputSource(new BufferReader(chars))));
    }

    // A parser that reads nothing but the text: no external DTD, no external entities.
    private static XMLReader newReader() throws SaxonApiException {
        try {
            XMLReader reader = new QuorvinGuardedReader();
            reader.setFeature("http://xml.org/sax/features/namespaces", true);
            reader.setFeature("http://xml.org/sax/features/external-general-entities", false);
            reader.setFeature("http://xml.org/sax/features/external-parameter-entities", false);
            reader.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
            try {
                reader.setProperty(XMLConstants.ACCESS_EXTERNAL_DTD, "");
            } catch (org.xml.sax.SAXException e) {
                // a parser without the property: the features above hold
            }
            reader.setEntityResolver((publicId, systemId) -> new InputSource(new StringReader("")));
            return reader;
        } catch (Exception e) {
            throw new SaxonApiException(e);
        }
    }

    private void add(XdmItem item, int valueLimit) {
        final int i = count;
        if (i == kinds.length)
            allocate(kinds.length * 2);
        pathStarts[i] = pathLength;
        if (item instanceof XdmNode) {
            NodeInfo node = ((XdmNode)item).getUnderlyingNode();
            switch (node.getNodeKind()) {
            case Type.ELEMENT:
                kinds[i] = ELEMENT;
                appendPath(elementPath(node));
                break;
            case Type.ATTRIBUTE:
                kinds[i] = ATTRIBUTE;
                appendPath(elementPath(node.getParent()));
                uris[i] = node.getURI();
                names[i] = node.getLocalPart();
                break;
            case Type.TEXT:
            case Type.WHITESPACE_TEXT:
                kinds[i] = TEXT;
                appendPath(parentPath(node));
                ordinals[i] = siblingIndex(node, Type.TEXT);
                break;
            case Type.COMMENT:
                kinds[i] = COMMENT;
                appendPath(parentPath(node));
                ordinals[i] = siblingIndex(node, Type.COMMENT);
                break;
            case Type.PROCESSING_INSTRUCTION:
                kinds[i] = PROCESSING_INSTRUCTION;
                appendPath(parentPath(node));
                ordinals[i] = siblingIndex(node, Type.PROCESSING_INSTRUCTION);
                break;
            case Type.DOCUMENT:
                kinds[i] = DOCUMENT;
                break;
            default: // namespace nodes have no place in the native DOM
                kinds[i] = NAMESPACE;
                values[i] = cut(node.getStringValue(), valueLimit);
                break;
            }
        } else if (item.isAtomicValue()) {
            kinds[i] = ATOMIC;
            values[i] = cut(item.getStringValue(), valueLimit);
        } else {
            kinds[i] = FUNCTION;
            values[i] = cut(item.toString(), valueLimit);
        }
        ++count;
        pathStarts[count] = pathLength;
    }

    private static String cut(String value, int limit) {
        return limit >= 0 && value.length() > limit + 1 ? value.substring(0, limit + 1) : value;
    }

    private void appendPath(int[] path) {
        if (pathLength + path.length > paths.length) {
            int[] grown = new int[Math.max(paths.length * 2, pathLength + path.length)];
            System.arraycopy(paths, 0, grown, 0, pathLength);
            paths = grown;
        }
        System.arraycopy(path, 0, paths, pathLength, path.length);
        pathLength += path.length;
    }

    private int[] parentPath(NodeInfo node) {
        NodeInfo parent = node.getParent();
        return parent == null || parent.getNodeKind() == Type.DOCUMENT ? new int[0] : elementPath(parent);
    }

    private int[] elementPath(NodeInfo element) {
        int[] known = elementPaths.get(element);
        if (known != null)
            return known;
        int[] above = parentPath(element);
        int[] path = new int[above.length + 1];
        System.arraycopy(above, 0, path, 0, above.length);
        path[above.length] = siblingIndex(element, Type.ELEMENT);
        elementPaths.put(element, path);
        return path;
    }

    // Where a node stands among its parent's children of its kind. The last answer per parent
    // and kind is kept, and a later sibling is counted on from there: results in document order
    // cost one pass over each parent's children in all.
    private static final class Cursor {
        NodeInfo node;
        int index;
    }

    private int siblingIndex(NodeInfo node, int kind) {
        NodeKindTest test = kindTest(kind);
        NodeInfo parent = node.getParent();
        if (parent == null)
            return 1;
        Cursor[] slots = cursors.computeIfAbsent(parent, p -> new Cursor[4]);
        final int slot = kindSlot(kind);
        if (slots[slot] == null)
            slots[slot] = new Cursor();
        Cursor cursor = slots[slot];
        if (cursor.node != null && cursor.node.compareOrder(node) > 0) {
            // An earlier sibling (answers in reverse order): back from the last one found.
            AxisIterator preceding = cursor.node.iterateAxis(AxisInfo.PRECEDING_SIBLING, test);
            while (cursor.node != null && !cursor.node.equals(node)) {
                cursor.node = preceding.next();
                --cursor.index;
            }
        }
        if (cursor.node == null) {
            cursor.node = firstChild(parent, test);
            cursor.index = 1;
        }
        AxisIterator following = cursor.node.iterateAxis(AxisInfo.FOLLOWING_SIBLING, test);
        while (!cursor.node.equals(node)) {
            NodeInfo next = following.next();
            if (next == null)
                return 1; // cannot happen: the node is a later sibling
            cursor.node = next;
            ++cursor.index;
        }
        return cursor.index;
    }

    private static int kindSlot(int kind) {
        switch (kind) {
        case Type.ELEMENT:
            return 0;
        case Type.TEXT:
            return 1;
        case Type.COMMENT:
            return 2;
        default:
            return 3;
        }
    }

    private static NodeKindTest kindTest(int kind) {
        switch (kind) {
        case Type.ELEMENT:
            return NodeKindTest.ELEMENT;
        case Type.TEXT:
            return NodeKindTest.TEXT;
        case Type.COMMENT:
            return NodeKindTest.COMMENT;
        default:
            return NodeKindTest.PROCESSING_INSTRUCTION;
        }
    }

    private static NodeInfo firstChild(NodeInfo parent, NodeKindTest test) {
        return parent.iterateAxis(AxisInfo.CHILD, test).next();
    }

    private static NodeInfo nthChild(NodeInfo parent, int position, NodeKindTest test) {
        if (position < 1)
            return null;
        AxisIterator children = parent.iterateAxis(AxisInfo.CHILD, test);
        NodeInfo child = null;
        for (int k = 0; k < position; ++k) {
            child = children.next();
            if (child == null)
                return null;
        }
        return child;
    }

    private void fail(Throwable e, String code) {
        // A refused fetch says so in its own words, wherever Saxon wrapped it.
        for (Throwable cause = e; cause != null; cause = cause.getCause()) {
            if (cause instanceof Refusal) {
                errorCode = "FODC0002";
                errorMessage = cause.getMessage();
                return;
            }
        }
        errorCode = code;
        String message = e.getMessage();
        // A stop, the stack or the heap running out, or an overflowed array index, wherever
        // Saxon wrapped it: never a bare number as the reason.
        Throwable fault = QuorvinGuard.fault(e);
        if (fault instanceof QuorvinGuard.Stopped) {
            errorCode = "";
            stopped = true;
            message = fault.getMessage();
        } else if (fault instanceof StackOverflowError) {
            message = "The expression nests too deeply (the stack ran out).";
        } else if (fault != null) {
            message = "The evaluation ran out of memory.";
        }
        errorMessage = message == null || message.isEmpty() ? e.getClass().getName() : message;
    }

    private static String codeOf(Throwable e) {
        for (Throwable cause = e; cause != null; cause = cause.getCause()) {
            if (cause instanceof SaxonApiException) {
                QName code = ((SaxonApiException)cause).getErrorCode();
                if (code != null)
                    return code.getLocalName();
            }
            if (cause instanceof XPathException) {
                String code = ((XPathException)cause).getErrorCodeLocalPart();
                if (code != null)
                    return code;
            }
        }
        return "";
    }

    private static final class Refusal extends Exception {
        private static final long serialVersionUID = 1L;

        Refusal(String message) {
            super(message);
        }
    }

    private static final URIResolver REFUSE_DOCUMENTS = (href, base) -> {
        throw new TransformerException(new Refusal("Documents are not loaded here: " + href));
    };

    // The text as a reader, straight from the caller's buffer.
    private static final class BufferReader extends Reader {
        private final CharBuffer chars;

        BufferReader(CharBuffer chars) {
            this.chars = chars;
        }

        @Override
        public int read(char[] buffer, int offset, int length) {
            if (!chars.hasRemaining())
                return -1;
            int n = Math.min(length, chars.remaining());
            chars.get(buffer, offset, n);
            return n;
        }

        @Override
        public void close() {}
    }
}
