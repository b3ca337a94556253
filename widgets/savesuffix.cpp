/*
 * Derives the default suffix from the selected name filter and renews it when another is chosen.
 */
#include "savesuffix.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QString>

QString filterSuffix(const QString &nameFilter)
{
    // The patterns are the text in parentheses, or the whole filter.
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = inParentheses.match(nameFilter);
    const QString patterns = match.hasMatch() ? match.captured(1) : nameFilter;
    static const QRegularExpression extension(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    // The first simple extension wins: "Images (*.jpg *.jpeg)" gives "jpg", while "*.tar.gz" is
    // passed over.
    for (const QString &pattern : patterns.split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = extension.match(pattern);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

void followFilterSuffix(QFileDialog &dialog)
{
    dialog.setDefaultSuffix(filterSuffix(dialog.selectedNameFilter()));
    // The signal covers later choices only, hence the call above. The dialog must outlive the
    // connection, which ends with it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
}
