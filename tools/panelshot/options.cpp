/*
 * Sorts command-line words into named values and positional words, then converts the values to
 * numbers or sizes when asked. parse runs first and keeps plain text, so a bad number shows up
 * only in the getter that reads it. Failures return false with a message in *error. An absent
 * option passes number() but fails numbers() and size(), so optional ones need has() first.
 */
#include "options.h"

bool parseNumber(const QString &text, long long *out)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith('-')) {
        negative = true;
        t = t.mid(1);
    }
    // Stays false for text that starts neither with 0x nor with a digit, which rejects "", "+5"
    // and "-".
    bool ok = false;
    long long v = 0;
    if (t.startsWith("0x", Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (!t.isEmpty() && t.at(0).isDigit())
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = negative ? -v : v;
    return true;
}

bool Options::parse(const QStringList &args, const QStringList &known, QString *error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith("--")) {
            m_positional << a;
            continue;
        }
        QString name = a.mid(2), value;
        // Only the first '=' splits, so "--still=a=b" gives still the value "a=b".
        const int eq = name.indexOf('=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, which lets "--flags -1" work.
            value = args[++i];
        } else {
            *error = "--" + name + " needs a value";
            return false;
        }
        if (!known.contains(name)) {
            *error = "unknown option --" + name;
            return false;
        }
        // A repeated option keeps its last value.
        m_values[name] = value;
    }
    return true;
}

QString Options::text(const QString &name) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? QString() : it->second;
}

bool Options::number(const QString &name, long long *out, QString *error) const
{
    if (!has(name))
        return true;
    if (parseNumber(text(name), out))
        return true;
    *error = "--" + name + ": not a number: " + text(name);
    return false;
}

bool Options::numbers(const QString &name, int count, std::vector<long long> *out, QString *error) const
{
    const QStringList parts = text(name).split(',');
    if (parts.size() != count) {
        *error = QString("--%1 needs %2 numbers").arg(name).arg(count);
        return false;
    }
    out->clear();
    // split keeps empty parts, so "1,,3" counts as three and fails here on the middle one; out
    // then holds just the 1.
    for (const QString &p : parts) {
        long long v = 0;
        if (!parseNumber(p, &v)) {
            *error = "--" + name + ": not a number: " + p;
            return false;
        }
        out->push_back(v);
    }
    return true;
}

bool Options::size(const QString &name, int *w, int *h, QString *error) const
{
    // Splitting at every 'x' rules out hex sides: "0x10x20" makes three parts and is refused.
    const QStringList parts = text(name).split('x');
    long long a = 0, b = 0;
    constexpr long long kMaxSide = 8192;
    if (parts.size() != 2 || !parseNumber(parts[0], &a) || !parseNumber(parts[1], &b) || a <= 0 || b <= 0 ||
        a > kMaxSide || b > kMaxSide) {
        *error = "--" + name + " needs WxH between 1 and 8192: " + text(name);
        return false;
    }
    *w = int(a);
    *h = int(b);
    return true;
}
