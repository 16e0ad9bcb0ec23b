// A checkpoint in a compiled stylesheet or expression: looks at the native side's stop and
// deadline (QuorvinGuard.check) and evaluates its child in every way the child is evaluated,
// passing tail calls through, so that recursion that Saxon turns into a loop stays a loop.
import net.sf.saxon.expr.Expression;
import net.sf.saxon.expr.Literal;
import net.sf.saxon.expr.XPathContext;
import net.sf.saxon.expr.instruct.TailCall;
import net.sf.saxon.expr.instruct.TailCallReturner;
import net.sf.saxon.expr.instruct.TraceExpression;
import net.sf.saxon.expr.parser.RebindingMap;
import net.sf.saxon.om.Item;
import net.sf.saxon.om.SequenceIterator;
import net.sf.saxon.om.StructuredQName;
import net.sf.saxon.trans.XPathException;
import net.sf.saxon.type.BuiltInAtomicType;
import net.sf.saxon.type.ItemType;
import net.sf.saxon.value.IntegerRange;

public final class QuorvinCheckpoint extends TraceExpression {
    public QuorvinCheckpoint(Expression child) {
        super(child);
    }

    @Override
    public Item<?> evaluateItem(XPathContext context) throws XPathException {
        QuorvinGuard.check();
        return getChild().evaluateItem(context);
    }

    @Override
    public SequenceIterator<?> iterate(XPathContext context) throws XPathException {
        QuorvinGuard.check();
        return getChild().iterate(context);
    }

    @Override
    public boolean effectiveBooleanValue(XPathContext context) throws XPathException {
        QuorvinGuard.check();
        return getChild().effectiveBooleanValue(context);
    }

    @Override
    public TailCall processLeavingTail(XPathContext context) throws XPathException {
        QuorvinGuard.check();
        Expression child = getChild();
        if (child instanceof TailCallReturner)
            return ((TailCallReturner)child).processLeavingTail(context);
        child.process(context);
        return null;
    }

    // A constant range's type without a look at each of its numbers: Saxon's own type check
    // would walk a range of billions while it compiles, where no stop reaches it.
    @Override
    public ItemType getItemType() {
        Expression child = getChild();
        if (child instanceof Literal && ((Literal)child).getValue() instanceof IntegerRange)
            return BuiltInAtomicType.INTEGER;
        return child.getItemType();
    }

    @Override
    public int markTailFunctionCalls(StructuredQName name, int arity) {
        return getChild().markTailFunctionCalls(name, arity);
    }

    @Override
    public int computeSpecialProperties() {
        return getChild().getSpecialProperties();
    }

    @Override
    public Expression copy(RebindingMap rebindings) {
        QuorvinCheckpoint copy = new QuorvinCheckpoint(getChild().copy(rebindings));
        copy.setLocation(getLocation());
        copy.setConstructType(getConstructType());
        copy.setObjectName(getObjectName());
        copy.setNamespaceResolver(getNamespaceResolver());
        return copy;
    }
}
