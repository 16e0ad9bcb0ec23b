// Puts checkpoints (QuorvinCheckpoint) into what Saxon compiles, before the optimizer sees it:
// around the return of every for and the test of every some and every, whatever they are (and
// around the range they walk, whose type is then known without walking it), around every predicate
// that does not ask for its position, and, as a stylesheet's code injector, around each
// instruction, template and function body and each call of a user's function. A loop or a
// recursion then passes a checkpoint on every round. Parts whose form the optimizer and the
// evaluation rely on (axis steps, literals and variables outside a round, calls of built-in functions, positional
// predicates) are left as they are, so that no optimization is lost there.
import net.sf.saxon.expr.Assignation;
import net.sf.saxon.expr.ContextItemExpression;
import net.sf.saxon.expr.Expression;
import net.sf.saxon.expr.FilterExpression;
import net.sf.saxon.expr.ForExpression;
import net.sf.saxon.expr.Literal;
import net.sf.saxon.expr.Operand;
import net.sf.saxon.expr.QuantifiedExpression;
import net.sf.saxon.expr.RangeExpression;
import net.sf.saxon.expr.StaticContext;
import net.sf.saxon.expr.StaticProperty;
import net.sf.saxon.expr.UserFunctionCall;
import net.sf.saxon.expr.VariableReference;
import net.sf.saxon.expr.flwor.Clause;
import net.sf.saxon.expr.parser.CodeInjector;
import net.sf.saxon.expr.parser.XPathParser;
import net.sf.saxon.om.StructuredQName;
import net.sf.saxon.trace.LocationKind;
import net.sf.saxon.trans.XPathException;

public final class QuorvinCheckpoints implements CodeInjector {
    @Override
    public Expression inject(Expression expression, StaticContext context, int construct, StructuredQName name) {
        // An expression of a stylesheet once more after its type check: seen when it was parsed.
        if (construct == LocationKind.XPATH_IN_XSLT)
            return expression;
        addToLoops(expression);
        if (expression instanceof Literal || expression instanceof QuorvinCheckpoint || !isStep(expression, construct))
            return expression;
        QuorvinCheckpoint checkpoint = new QuorvinCheckpoint(expression);
        checkpoint.setNamespaceResolver(context.getNamespaceResolver());
        checkpoint.setConstructType(construct);
        checkpoint.setObjectName(name);
        return checkpoint;
    }

    @Override
    public Clause injectClause(Clause clause, StaticContext context) {
        return clause;
    }

    // Wraps, below a freshly parsed expression, the parts that run once per round of a loop.
    public static void addToLoops(Expression expression) {
        for (Operand operand : expression.operands()) {
            Expression child = operand.getChildExpression();
            if (child == null)
                continue;
            addToLoops(child);
            if (isRound(expression, child) && operand.getOperandRole().isEvaluatedRepeatedly())
                operand.setChildExpression(new QuorvinCheckpoint(child));
            // The range a for, some or every walks: once it is a constant, its type is known
            // without walking it (QuorvinCheckpoint.getItemType).
            else if (child instanceof RangeExpression && isRangeOfLoop(expression, operand))
                operand.setChildExpression(new QuorvinCheckpoint(child));
        }
    }

    private static boolean isRangeOfLoop(Expression parent, Operand operand) {
        return (parent instanceof ForExpression || parent instanceof QuantifiedExpression)
               && ((Assignation)parent).getSequenceOp() == operand;
    }

    // Instructions, template and function bodies, and calls of a user's function (which may
    // recurse); not the XPath constructs, whose loops addToLoops has covered.
    private static boolean isStep(Expression expression, int construct) {
        if (construct == LocationKind.FUNCTION_CALL)
            return expression instanceof UserFunctionCall;
        return construct < LocationKind.FUNCTION_CALL || construct == LocationKind.FUNCTION;
    }

    private static boolean isRound(Expression parent, Expression child) {
        if (child instanceof QuorvinCheckpoint)
            return false;
        // Whatever a for returns or a some or every tests is a round, a variable or a constant
        // too: "for $x in E return $x" would otherwise become E, a walk with no checkpoint.
        if (parent instanceof ForExpression || parent instanceof QuantifiedExpression)
            return true;
        if (child instanceof Literal || child instanceof VariableReference || child instanceof ContextItemExpression)
            return false;
        // A predicate that asks for its position or the last one is evaluated in a form of its own.
        return parent instanceof FilterExpression
               && (child.getDependencies() & (StaticProperty.DEPENDS_ON_POSITION | StaticProperty.DEPENDS_ON_LAST))
                      == 0;
    }

    // The configuration of the XPath Evaluator's processor: every XPath expression it parses
    // gets checkpoints, its function calls too (Saxon's own XPath compiler offers no injector).
    public static final class XPathConfiguration extends net.sf.saxon.Configuration {
        private static final QuorvinCheckpoints CHECKPOINTS = new QuorvinCheckpoints();

        @Override
        public XPathParser newExpressionParser(String language, boolean updating, int version) throws XPathException {
            XPathParser standard = super.newExpressionParser(language, updating, version);
            if (standard.getClass() != XPathParser.class)
                return standard;
            XPathParser parser = new XPathParser() {
                @Override
                public void setCodeInjector(CodeInjector injector) {
                    super.setCodeInjector(injector != null ? injector : CHECKPOINTS);
                }

                @Override
                public Expression parse(String expression, int start, int terminator, StaticContext context)
                    throws XPathException {
                    Expression parsed = super.parse(expression, start, terminator, context);
                    addToLoops(parsed);
                    return parsed;
                }
            };
            parser.setLanguage(XPathParser.XPATH, version);
            parser.setCodeInjector(CHECKPOINTS);
            return parser;
        }
    }
}
