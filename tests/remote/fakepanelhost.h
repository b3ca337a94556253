#pragma once

// A main window for the front-panel menu: a panel layout, the menu values
// it answers, and a record of every call the menu makes.

#include "fpanelhost.h"

#include <map>
#include <tuple>
#include <vector>

struct MenuValueCall {
    unsigned int id;
    int column, row, value;
    bool operator==(const MenuValueCall &o) const
    {
        return std::tie(id, column, row, value) == std::tie(o.id, o.column, o.row, o.value);
    }
};

class FakePanelHost : public FPanelHost
{
public:
    FakePanelHost();
    ~FakePanelHost() override;

    FPanelLayout layout() override { return m_layout; }
    void setPanelCount(uint32_t count) override { countWrites.push_back(count); }
    void storeScopeType(int column, int row, int type) override
    {
        storedTypes.push_back({column, row, type});
    }
    CFPSettingItem::BoolCallback boolCallback() const override { return &fakeBool; }
    CFPSettingItem::IntCallback intCallback() const override { return &fakeInt; }
    QObject *slotTarget() override { return nullptr; }

    void setLayout(std::vector<uint32_t> types);

    static bool fakeBool(unsigned int id, int column, int row, bool value);
    static int fakeInt(unsigned int id, int column, int row, int value);

    // The answer of a query, by item id (without the query bit).
    static std::map<unsigned int, int> answers;
    static std::vector<MenuValueCall> queries;
    static std::vector<MenuValueCall> sets;

    FPanelLayout m_layout;
    std::vector<uint32_t> countWrites;
    std::vector<std::tuple<int, int, int>> storedTypes;
};
