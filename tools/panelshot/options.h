#pragma once

// Command-line words of panelshot: "--name value" or "--name=value",
// numbers in decimal or 0x hex.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class Options
{
public:
    // Splits args (without the program and the mode) into options and
    // positional words; false with a message on a malformed word.
    bool parse(const QStringList &args, const QStringList &known, QString *error);
    bool has(const QString &name) const { return m_values.count(name) != 0; }
    QString text(const QString &name) const;
    const QStringList &positional() const { return m_positional; }
    // A number option; false when present and not a number.
    bool number(const QString &name, long long *out, QString *error) const;
    // Comma-separated numbers, exactly count of them.
    bool numbers(const QString &name, int count, std::vector<long long> *out, QString *error) const;
    // "WxH" with both positive.
    bool size(const QString &name, int *w, int *h, QString *error) const;

private:
    std::map<QString, QString> m_values;
    QStringList m_positional;
};

// Decimal or 0x hex, optionally negative; false for anything else.
bool parseNumber(const QString &text, long long *out);
