#include "scopeconfig.h"

#include "controlgroup.h"
#include "settingsvmo.h"

#include <QPoint>

namespace {

const QString kGroup = QStringLiteral("quadrants");
const QString kCountKey = QStringLiteral("count_quad");
const QString kLastKey = QStringLiteral("last_quad");
const QString kTypeKey = QStringLiteral("type");
const QString kGeometryKey = QStringLiteral("ScopeConfigGeometry");
const QString kVisibleKey = QStringLiteral("ScopeConfigVisible");

struct Quadrant {
    int column;
    int row;
};

// Quadrants in the order the layouts number them as panels.
const Quadrant kSix[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
const Quadrant kFour[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const Quadrant kThree[] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
const Quadrant kTwo[] = {{0, 0}, {1, 0}};

// Default scope type per quadrant, in the order of kSix.
const int kDefaultTypes[] = {QControlGroup::Picture,     QControlGroup::Chromaticity,
                             QControlGroup::Vector,      QControlGroup::AudioMeters,
                             QControlGroup::WaveRGB,     QControlGroup::Histogram};

// The numbering of a layout; null with size 0 for counts that number
// nothing (every quadrant is then panel 0).
std::pair<const Quadrant *, int> numbering(int count)
{
    switch (count) {
    case 6: return {kSix, 6};
    case 4: return {kFour, 4};
    case 3: return {kThree, 4};
    case 2: return {kTwo, 2};
    default: return {nullptr, 0};
    }
}

QString quadGroup(int column, int row)
{
    return QStringLiteral("quad%1%2").arg(column).arg(row);
}

} // namespace

QScopeConfig::QScopeConfig(QString title, QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(title);
    m_optionGroup = new QControlGroup(true, this);
    createDefaults();
    QSettingsVmo settings;
    m_displayCount = settings.value(kGroup + '/' + kCountKey, m_displayCount).toInt();
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    if (parent) {
        connect(this, SIGNAL(updateCount()), parent, SLOT(updateCount()));
    }
}

void QScopeConfig::createDefaults()
{
    QSettingsVmo settings;
    if (!settings.childGroups().contains(kGroup)) {
        m_displayCount = 6;
        settings.setValue(kGroup + '/' + kCountKey, 6);
        settings.setValue(kGroup + '/' + kLastKey, QStringLiteral("00"));
    }
    // The k-th quadrant without a type gets the k-th default type.
    int next = 0;
    for (const Quadrant &q : kSix) {
        const QString key = kGroup + '/' + quadGroup(q.column, q.row) + '/' + kTypeKey;
        if (!settings.contains(key))
            settings.setValue(key, kDefaultTypes[next++]);
    }
}

void QScopeConfig::closing()
{
    QSettingsVmo settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kVisibleKey, isVisible());
}

QScopeParamList QScopeConfig::quadrantParams(int column, int row) const
{
    QScopeParamList list;
    list.append({QStringLiteral("quad"), QPoint(column, row)});
    QSettingsVmo settings;
    const QString key = kGroup + '/' + quadGroup(column, row) + '/' + kTypeKey;
    list.append({kTypeKey, settings.value(key)});
    return list;
}

QScopeParamList QScopeConfig::scopeParams(int column, int row, int *displayIndex)
{
    const auto [quadrants, size] = numbering(m_displayCount);
    bool numbered = false;
    for (int i = 0; i < size; ++i) {
        if (quadrants[i].column == column && quadrants[i].row == row) {
            if (displayIndex)
                *displayIndex = i;
            numbered = true;
        }
    }
    if (!quadrants && displayIndex) {
        *displayIndex = 0;
        numbered = true;
    }
    if (!numbered && (column == -1 || row == -1))
        return QScopeParamList();
    if (column < 0 || column > 2 || row < 0 || row > 1)
        return QScopeParamList();
    return quadrantParams(column, row);
}

QScopeParamList QScopeConfig::scopeParams(int displayIndex, int *outIndex)
{
    const auto [quadrants, size] = numbering(m_displayCount);
    if (!quadrants) {
        if (outIndex)
            *outIndex = 0;
        return quadrantParams(0, 0);
    }
    if (displayIndex < 0 || displayIndex >= size)
        return QScopeParamList();
    if (outIndex)
        *outIndex = displayIndex;
    return quadrantParams(quadrants[displayIndex].column, quadrants[displayIndex].row);
}

void QScopeConfig::setLayout(int count)
{
    m_displayCount = count;
    emit updateCount();
}

void QScopeConfig::onDisplay1()
{
    setLayout(1);
}

void QScopeConfig::onDisplay2()
{
    setLayout(2);
}

void QScopeConfig::onDisplay4()
{
    setLayout(4);
}

void QScopeConfig::onDisplay6()
{
    setLayout(6);
}
