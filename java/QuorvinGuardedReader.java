// The XML parser of every parse on the Java side (documents, stylesheets, the documents they
// load, the XPath Evaluator's text): the JDK's own parser, whatever another jar on the class path
// offers first, held to the engine's limits and answering with the engine's words. Elements nest
// at most maxDepth levels (refused at the start tag); internal entities referred to in content
// may expand to at most maxFactor times the document's own text once past freeCharacters, and so
// may the values of the internal parameter entities the DTD declares (nested ones build values of
// gigabytes where they are declared, before anything refers to them);
// entity references are expanded at most maxExpansions times (the JDK's own count, which also
// covers attribute values); the text of one document (entities, attribute values and comments
// included) stays within maxCharacters. Each parser event also looks at the native side's stop.
//
// Saxon makes one of these per parse (or reuses one): handlers are set before each parse, and
// the counts start afresh with it.
import java.io.IOException;
import java.util.BitSet;
import java.util.HashSet;
import java.util.Set;
import javax.xml.parsers.SAXParserFactory;
import org.xml.sax.Attributes;
import org.xml.sax.ContentHandler;
import org.xml.sax.DTDHandler;
import org.xml.sax.EntityResolver;
import org.xml.sax.ErrorHandler;
import org.xml.sax.InputSource;
import org.xml.sax.Locator;
import org.xml.sax.SAXException;
import org.xml.sax.SAXNotRecognizedException;
import org.xml.sax.SAXNotSupportedException;
import org.xml.sax.SAXParseException;
import org.xml.sax.XMLReader;
import org.xml.sax.ext.DeclHandler;
import org.xml.sax.ext.LexicalHandler;

public final class QuorvinGuardedReader implements XMLReader, ContentHandler, LexicalHandler, DeclHandler, ErrorHandler {
    private static final String LEXICAL_HANDLER = "http://xml.org/sax/properties/lexical-handler";
    private static final String DECLARATION_HANDLER = "http://xml.org/sax/properties/declaration-handler";
    private static SAXParserFactory factory;

    private final XMLReader parser;
    private final QuorvinGuard.Limits limits;
    private EntityResolver entityResolver;
    private ContentHandler content;
    private LexicalHandler lexical;
    private DeclHandler declarations;
    private ErrorHandler errors;
    private Locator locator;

    // The counts of one parse.
    private int depth;
    private long ownCharacters;
    private long expandedCharacters;
    private long parameterCharacters;
    private long characters;
    private final Set<String> internalEntities = new HashSet<>();
    private final BitSet entityIsInternal = new BitSet(); // the open entities, innermost last
    private int openEntities;
    private int internalDepth;
    // Where the parser last was in the document itself (when an entity opens, the locator
    // already stands in it): refusals inside entities are told there, in the document.
    private int referenceLine;
    private int referenceColumn;
    private SAXParseException refusal; // told once

    public QuorvinGuardedReader() throws SAXException {
        limits = QuorvinGuard.limits();
        try {
            parser = newParserFactory().newSAXParser().getXMLReader();
        } catch (javax.xml.parsers.ParserConfigurationException e) {
            throw new SAXException(e);
        }
        parser.setEntityResolver(this::resolveChecked);
        // The JDK's own limits: its expansion count covers attribute values too, and its entity
        // sizes keep an attribute value from growing past the document's budget. Depth, element
        // names and attributes are left to this class (the engine has no limit on the latter).
        setLimit("jdk.xml.entityExpansionLimit", limits.maxExpansions);
        setLimit("jdk.xml.totalEntitySizeLimit", limits.maxCharacters);
        setLimit("jdk.xml.maxGeneralEntitySizeLimit", limits.maxCharacters);
        setLimit("jdk.xml.maxParameterEntitySizeLimit", limits.maxCharacters);
        // "No limit" as the largest value: not every JDK reads 0 as none.
        setLimit("jdk.xml.entityReplacementLimit", Integer.MAX_VALUE);
        setLimit("jdk.xml.maxElementDepth", Integer.MAX_VALUE);
        setLimit("jdk.xml.elementAttributeLimit", Integer.MAX_VALUE);
        setLimit("jdk.xml.maxXMLNameLimit", Integer.MAX_VALUE);
        parser.setContentHandler(this);
        parser.setErrorHandler(this);
        parser.setProperty(LEXICAL_HANDLER, this);
        parser.setProperty(DECLARATION_HANDLER, this);
    }

    private static synchronized SAXParserFactory newParserFactory() {
        if (factory == null) {
            SAXParserFactory made = SAXParserFactory.newDefaultInstance();
            made.setNamespaceAware(true);
            made.setValidating(false);
            factory = made;
        }
        return factory;
    }

    private void setLimit(String name, long value) {
        try {
            parser.setProperty(name, Long.toString(Math.min(value, Integer.MAX_VALUE)));
        } catch (SAXException e) {
            // an older JDK without the property: the counts of this class still hold
        }
    }

    // XMLReader

    @Override
    public boolean getFeature(String name) throws SAXNotRecognizedException, SAXNotSupportedException {
        return parser.getFeature(name);
    }

    @Override
    public void setFeature(String name, boolean value) throws SAXNotRecognizedException, SAXNotSupportedException {
        parser.setFeature(name, value);
    }

    @Override
    public Object getProperty(String name) throws SAXNotRecognizedException, SAXNotSupportedException {
        if (LEXICAL_HANDLER.equals(name))
            return lexical;
        if (DECLARATION_HANDLER.equals(name))
            return declarations;
        return parser.getProperty(name);
    }

    @Override
    public void setProperty(String name, Object value) throws SAXNotRecognizedException, SAXNotSupportedException {
        if (LEXICAL_HANDLER.equals(name))
            lexical = (LexicalHandler)value;
        else if (DECLARATION_HANDLER.equals(name))
            declarations = (DeclHandler)value;
        else
            parser.setProperty(name, value);
    }

    // Entities are resolved by the parser itself, or by the resolver a caller sets here; either
    // way a local file is looked at first (QuorvinRegularFiles: regular files only, each entering
    // the native run's ledger), whoever parses (a stylesheet's DTD too).
    @Override
    public void setEntityResolver(EntityResolver resolver) {
        entityResolver = resolver;
    }

    @Override
    public EntityResolver getEntityResolver() {
        return entityResolver;
    }

    private InputSource resolveChecked(String publicId, String systemId) throws SAXException, IOException {
        String refusal = QuorvinRegularFiles.refusal(systemId);
        if (refusal != null)
            throw new SAXException(refusal);
        return entityResolver != null ? entityResolver.resolveEntity(publicId, systemId) : null;
    }

    @Override
    public void setDTDHandler(DTDHandler handler) {
        parser.setDTDHandler(handler);
    }

    @Override
    public DTDHandler getDTDHandler() {
        return parser.getDTDHandler();
    }

    @Override
    public void setContentHandler(ContentHandler handler) {
        content = handler;
    }

    @Override
    public ContentHandler getContentHandler() {
        return content;
    }

    @Override
    public void setErrorHandler(ErrorHandler handler) {
        errors = handler;
    }

    @Override
    public ErrorHandler getErrorHandler() {
        return errors;
    }

    @Override
    public void parse(InputSource input) throws IOException, SAXException {
        reset();
        // A source the parser opens itself (a module, a document() load) is a regular file or
        // nothing: a FIFO would keep the parse waiting for a writer for ever.
        if (input != null && input.getByteStream() == null && input.getCharacterStream() == null)
            refuseIrregular(input.getPublicId(), input.getSystemId());
        parser.parse(input);
    }

    @Override
    public void parse(String systemId) throws IOException, SAXException {
        reset();
        refuseIrregular(null, systemId);
        parser.parse(systemId);
    }

    private void refuseIrregular(String publicId, String systemId) throws SAXException {
        String refusal = QuorvinRegularFiles.refusal(systemId);
        if (refusal == null)
            return;
        SAXParseException e = new SAXParseException(refusal, publicId, systemId, -1, -1);
        if (errors != null)
            errors.fatalError(e);
        throw e;
    }

    private void reset() {
        depth = 0;
        ownCharacters = 0;
        expandedCharacters = 0;
        parameterCharacters = 0;
        characters = 0;
        internalEntities.clear();
        entityIsInternal.clear();
        openEntities = 0;
        internalDepth = 0;
        locator = null;
        refusal = null;
    }

    // The limits

    // atParser: at the parser's own place (in the DTD when it reads one); else, inside an entity,
    // at the reference that opened it.
    private void refuse(String message, boolean atParser) throws SAXException {
        int line = locator == null ? -1 : locator.getLineNumber();
        int column = locator == null ? -1 : locator.getColumnNumber();
        if (openEntities > 0 && !atParser) {
            line = referenceLine;
            column = referenceColumn;
        }
        refusal = new SAXParseException(message, locator == null ? null : locator.getPublicId(),
                                        locator == null ? null : locator.getSystemId(), line, column);
        if (errors != null)
            errors.fatalError(refusal);
        throw refusal;
    }

    private void notePlace() {
        if (openEntities == 0 && locator != null) {
            referenceLine = locator.getLineNumber();
            referenceColumn = locator.getColumnNumber();
        }
    }

    private void text(long length) throws SAXException {
        characters += length;
        if (characters > limits.maxCharacters)
            refuse(limits.sizeMessage, false);
        if (internalDepth == 0) {
            ownCharacters += length;
            return;
        }
        expandedCharacters += length;
        if (expandedCharacters > limits.freeCharacters && expandedCharacters / limits.maxFactor > ownCharacters)
            refuse(limits.amplificationMessage, false);
    }

    // ContentHandler

    @Override
    public void setDocumentLocator(Locator where) {
        locator = where;
        if (content != null)
            content.setDocumentLocator(where);
    }

    @Override
    public void startDocument() throws SAXException {
        QuorvinGuard.check();
        if (content != null)
            content.startDocument();
    }

    @Override
    public void endDocument() throws SAXException {
        QuorvinGuard.check();
        if (content != null)
            content.endDocument();
    }

    @Override
    public void startPrefixMapping(String prefix, String uri) throws SAXException {
        if (content != null)
            content.startPrefixMapping(prefix, uri);
    }

    @Override
    public void endPrefixMapping(String prefix) throws SAXException {
        if (content != null)
            content.endPrefixMapping(prefix);
    }

    @Override
    public void startElement(String uri, String localName, String qName, Attributes attributes) throws SAXException {
        QuorvinGuard.check();
        notePlace();
        if (depth >= limits.maxDepth)
            refuse(limits.depthMessage, false);
        ++depth;
        long values = 0;
        long names = 2L * qName.length();
        for (int i = 0, n = attributes.getLength(); i < n; ++i) {
            values += attributes.getValue(i).length();
            names += attributes.getQName(i).length();
        }
        characters += values;
        if (characters > limits.maxCharacters)
            refuse(limits.sizeMessage, false);
        // The document's own text, as the engine counts it: names and values of start tags
        // written outside internal entities.
        if (internalDepth == 0)
            ownCharacters += names + values;
        if (content != null)
            content.startElement(uri, localName, qName, attributes);
    }

    @Override
    public void endElement(String uri, String localName, String qName) throws SAXException {
        notePlace();
        if (depth > 0)
            --depth;
        if (content != null)
            content.endElement(uri, localName, qName);
    }

    @Override
    public void characters(char[] ch, int start, int length) throws SAXException {
        QuorvinGuard.check();
        notePlace();
        text(length);
        if (content != null)
            content.characters(ch, start, length);
    }

    @Override
    public void ignorableWhitespace(char[] ch, int start, int length) throws SAXException {
        QuorvinGuard.check();
        text(length);
        if (content != null)
            content.ignorableWhitespace(ch, start, length);
    }

    @Override
    public void processingInstruction(String target, String data) throws SAXException {
        QuorvinGuard.check();
        text(target.length() + (data == null ? 0 : data.length()));
        if (content != null)
            content.processingInstruction(target, data);
    }

    @Override
    public void skippedEntity(String name) throws SAXException {
        if (content != null)
            content.skippedEntity(name);
    }

    // LexicalHandler

    @Override
    public void startDTD(String name, String publicId, String systemId) throws SAXException {
        if (lexical != null)
            lexical.startDTD(name, publicId, systemId);
    }

    @Override
    public void endDTD() throws SAXException {
        if (lexical != null)
            lexical.endDTD();
    }

    // General entities in content; parameter entities ("%name") and the external subset
    // ("[dtd]") are no expansion of the content.
    @Override
    public void startEntity(String name) throws SAXException {
        QuorvinGuard.check();
        final boolean internal = !name.startsWith("%") && !name.startsWith("[") && internalEntities.contains(name);
        entityIsInternal.set(openEntities++, internal);
        if (internal)
            ++internalDepth;
        if (lexical != null)
            lexical.startEntity(name);
    }

    @Override
    public void endEntity(String name) throws SAXException {
        if (openEntities > 0 && entityIsInternal.get(--openEntities))
            --internalDepth;
        if (lexical != null)
            lexical.endEntity(name);
    }

    @Override
    public void startCDATA() throws SAXException {
        if (lexical != null)
            lexical.startCDATA();
    }

    @Override
    public void endCDATA() throws SAXException {
        if (lexical != null)
            lexical.endCDATA();
    }

    @Override
    public void comment(char[] ch, int start, int length) throws SAXException {
        QuorvinGuard.check();
        text(length);
        if (lexical != null)
            lexical.comment(ch, start, length);
    }

    // DeclHandler: which entities are internal, and the values of the parameter entities.

    @Override
    public void elementDecl(String name, String model) throws SAXException {
        if (declarations != null)
            declarations.elementDecl(name, model);
    }

    @Override
    public void attributeDecl(String eName, String aName, String type, String mode, String value) throws SAXException {
        if (declarations != null)
            declarations.attributeDecl(eName, aName, type, mode, value);
    }

    @Override
    public void internalEntityDecl(String name, String value) throws SAXException {
        if (name.startsWith("%")) {
            parameterCharacters += value.length();
            if (parameterCharacters > limits.freeCharacters && parameterCharacters / limits.maxFactor > ownCharacters)
                refuse(limits.amplificationMessage, true);
        }
        internalEntities.add(name);
        if (declarations != null)
            declarations.internalEntityDecl(name, value);
    }

    @Override
    public void externalEntityDecl(String name, String publicId, String systemId) throws SAXException {
        if (declarations != null)
            declarations.externalEntityDecl(name, publicId, systemId);
    }

    // ErrorHandler: the JDK's own limits answer with the engine's words.

    @Override
    public void warning(SAXParseException e) throws SAXException {
        if (errors != null)
            errors.warning(e);
    }

    @Override
    public void error(SAXParseException e) throws SAXException {
        if (errors != null)
            errors.error(e);
        else
            throw e;
    }

    @Override
    public void fatalError(SAXParseException e) throws SAXException {
        // The parser hands a refusal of this class back once more: it was told already.
        if (refusal != null && (e == refusal || refusal.getMessage().equals(e.getMessage())))
            throw refusal;
        SAXParseException reported = inEngineWords(e);
        if (errors != null)
            errors.fatalError(reported);
        throw reported;
    }

    private SAXParseException inEngineWords(SAXParseException e) {
        String message = e.getMessage();
        if (message == null || !message.startsWith("JAXP0001000"))
            return e;
        String words;
        if (message.startsWith("JAXP00010001"))
            words = limits.expansionMessage;
        else if (message.startsWith("JAXP00010006"))
            words = limits.depthMessage;
        else if (message.startsWith("JAXP00010003") || message.startsWith("JAXP00010004"))
            // Entities grown past the budget out of a document of less than a tenth of it: an
            // amplification, as the engine words it; else the document is too large.
            words = ownCharacters * limits.maxFactor < limits.maxCharacters ? limits.amplificationMessage
                                                                              : limits.sizeMessage;
        else
            return e;
        // The JDK tells its limits at its place inside the entity: the document's place is the
        // last one the parse had in the document itself.
        if (referenceLine > 0)
            return new SAXParseException(words, e.getPublicId(), e.getSystemId(), referenceLine, referenceColumn);
        return new SAXParseException(words, e.getPublicId(), e.getSystemId(), e.getLineNumber(), e.getColumnNumber());
    }
}
