/*
 * Stands in for the program behind the remote commands: it answers from preset fields and logs
 * requests as text in calls, in order of arrival. Commands go through record, which obeys
 * answerInTime, while posted input is logged directly. Plain getters leave no entry.
 */
#pragma once

// A command target that records what the dispatcher asked of it.

#include "httpcommand.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class FakeCommandTarget : public http::CommandTarget
{
public:
    std::vector<std::string> calls;
    int count = 4;
    uint32_t types[6] = {1, 2, 3, 4, 5, 6};
    // False plays a target that does not answer: commands return false and leave no entry in
    // calls.
    bool answerInTime = true;
    bool boolState = true;
    int intState = 42;
    QString folder;

    int panelCount() override { return count; }
    // The count field does not limit this: with the defaults, panel 5 gives 6 although count is 4.
    // Numbers outside 0 to 5 give 0.
    uint32_t drawType(int panel) override { return panel >= 0 && panel < 6 ? types[panel] : 0; }
    bool setScopeNumber(int n) override { return record("count " + std::to_string(n)); }
    bool setScope(int column, int row, const http::ScopeName *scope) override
    {
        // A null scope logs the position alone, as in "scope 1,0". Otherwise word, type and action
        // number follow, and the slot only if it is not null.
        std::string what = "scope " + std::to_string(column) + "," + std::to_string(row);
        if (scope)
            what += std::string(" ") + scope->word + " " + std::to_string(scope->type) + " " +
                    std::to_string(int(scope->action)) + (scope->slot ? std::string(" ") + scope->slot : "");
        return record(what);
    }
    bool menuValueBool(unsigned int id, int column, int row, bool value, bool &result) override
    {
        // Filled in even when the call then returns false. The log takes the value passed in, not
        // this answer: true for id 7 at 1,0 gives "bool 7 1,0 1".
        result = boolState;
        return record("bool " + std::to_string(id) + " " + std::to_string(column) + "," + std::to_string(row) + " " +
                      std::to_string(value));
    }
    bool menuValueInt(unsigned int id, int column, int row, int value, int &result) override
    {
        result = intState;
        return record("int " + std::to_string(id) + " " + std::to_string(column) + "," + std::to_string(row) + " " +
                      std::to_string(value));
    }
    bool menuButton(unsigned int id, int column, int row) override
    {
        return record("button " + std::to_string(id) + " " + std::to_string(column) + "," + std::to_string(row));
    }
    bool setMonitorMode(int mode) override { return record("mode " + std::to_string(mode)); }
    QString eventFilesPath() override { return folder; }
    std::function<bool()> closing() override
    {
        // The lambda holds its own share of the flag, so it can still be called after this target
        // is destroyed.
        return [flag = closed] { return flag->load(); };
    }
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    void postInput(const http::RemoteInput &in) override
    {
        // Bypasses record, so input is logged even while answerInTime is false.
        calls.push_back("input " + std::to_string(int(in.kind)) + " " + std::to_string(in.x) + "," +
                        std::to_string(in.y) + "," + std::to_string(in.left) + "," + std::to_string(in.right) + "," +
                        std::to_string(in.press) + " key " + std::to_string(in.key) + "," + std::to_string(in.shift) +
                        "," + std::to_string(in.control));
    }

private:
    bool record(const std::string &what)
    {
        if (answerInTime)
            calls.push_back(what);
        return answerInTime;
    }
};
