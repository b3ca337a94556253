/*
 * Plays the menu's host from static tables, which the static callbacks can reach without a host
 * object. Both callbacks end in record, which tells queries from sets by the kQuery bit; a value
 * that was set becomes the answer to later queries of that item.
 */
#include "fakepanelhost.h"

std::map<unsigned int, int> FakePanelHost::answers;
std::vector<MenuValueCall> FakePanelHost::queries;
std::vector<MenuValueCall> FakePanelHost::sets;

namespace {
constexpr unsigned int kQuery = CFPSettingItem::kQuery;

int record(unsigned int id, int column, int row, int value)
{
    const unsigned int item = id & ~kQuery;
    if (id & kQuery) {
        FakePanelHost::queries.push_back({item, column, row, value});
        auto it = FakePanelHost::answers.find(item);
        // An item without a preset answer reads 0, and the lookup adds no entry for it.
        return it == FakePanelHost::answers.end() ? 0 : it->second;
    }
    FakePanelHost::sets.push_back({item, column, row, value});
    FakePanelHost::answers[item] = value;
    return value;
}
} // namespace

FakePanelHost::FakePanelHost()
{
    // The tables outlive a host, so each new one empties them; a test must fill in answers after
    // constructing it.
    answers.clear();
    queries.clear();
    sets.clear();
}

FakePanelHost::~FakePanelHost() = default;

void FakePanelHost::setLayout(std::vector<uint32_t> types)
{
    m_layout = FPanelLayout{};
    // The count keeps the full size even when types beyond kPanels are dropped.
    m_layout.count = static_cast<uint32_t>(types.size());
    for (size_t i = 0; i < types.size() && i < FPanelLayout::kPanels; ++i)
        m_layout.types[i] = types[i];
}

bool FakePanelHost::fakeBool(unsigned int id, int column, int row, bool value)
{
    return record(id, column, row, value ? 1 : 0) != 0;
}

int FakePanelHost::fakeInt(unsigned int id, int column, int row, int value)
{
    return record(id, column, row, value);
}
