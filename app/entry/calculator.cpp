/*
 * Evaluates typed arithmetic by recursive descent and shows the result anew at each change of the
 * input. Expression calls term and term calls factor, which gives * and / precedence over + and -;
 * a bracket leads from factor back to expression. The methods share the position i and the flag
 * ok, which once false stays false, so parsing runs on and evaluate rejects the result at the end.
 */
#include "calculator.h"

#include "lineentry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace entry {

namespace {

struct Parser {
    QString s;
    qsizetype i = 0;
    bool ok = true;

    // Skips blanks and returns the next character without consuming it; a null QChar marks the
    // end.
    QChar peek()
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return i < s.size() ? s.at(i) : QChar();
    }
    double expression()
    {
        // The running value is the left operand, so "10-4-3" is (10-4)-3 = 3.
        double v = term();
        for (QChar c = peek(); c == '+' || c == '-'; c = peek()) {
            ++i;
            v = c == '+' ? v + term() : v - term();
        }
        return v;
    }
    double term()
    {
        double v = factor();
        for (QChar c = peek(); c == '*' || c == '/'; c = peek()) {
            ++i;
            const double f = factor();
            if (c == '/' && f == 0)
                ok = false;
            // A zero divisor yields 0 here only to let parsing go on; ok is already false.
            v = c == '*' ? v * f : (f == 0 ? 0 : v / f);
        }
        return v;
    }
    double factor()
    {
        const QChar c = peek();
        if (c == '-') {
            ++i;
            return -factor();
        }
        if (c == '(') {
            ++i;
            const double v = expression();
            if (peek() != ')')
                ok = false;
            // With the bracket missing, i may pass the end, which the bounds checks in peek and
            // factor allow for.
            ++i;
            return v;
        }
        const qsizetype start = i;
        while (i < s.size() && (s.at(i).isDigit() || s.at(i) == '.' || s.at(i) == ','))
            ++i;
        bool numberOk = false;
        const double v = s.mid(start, i - start).replace(',', '.').toDouble(&numberOk);
        if (!numberOk)
            ok = false;
        return v;
    }
};

}  // namespace

std::optional<double> evaluate(const QString &expression)
{
    Parser p{expression};
    const double v = p.expression();
    // Text left over is an error too: "2+3)" parses to 5 but stops at the bracket.
    if (!p.ok || p.peek() != QChar())
        return std::nullopt;
    return v;
}

Calculator::Calculator(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kalkulačka"));
    auto *layout = new QVBoxLayout(this);
    input_ = new QLineEdit(this);
    result_ = new QLabel(this);
    result_->setAlignment(Qt::AlignRight);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(input_);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    connect(input_, &QLineEdit::textChanged, this, &Calculator::compute);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Calculator::compute()
{
    const auto v = evaluate(input_->text());
    result_->setText(v ? QString::number(*v, 'f', 2) : QString());
}

}  // namespace entry
