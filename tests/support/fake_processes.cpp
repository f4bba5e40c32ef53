/*
 * Answers the checker's Processes calls from a list the test owns and may change between calls:
 * all the callbacks share one Table, so a successful open picks the entry that hasPlugin, runs,
 * path and fileChangedSince answer for, until close clears it.
 */
#include "tests/support/fake_processes.h"

#include <algorithm>

namespace {

// State the callbacks share: the test's list, the entry last opened, and whether the last open was
// refused.
struct Table {
    std::shared_ptr<std::vector<FakeProcess>> list;
    const FakeProcess* open = nullptr;
    bool refused = false;
};

}  // namespace

Processes fakeProcesses(const std::shared_ptr<std::vector<FakeProcess>>& list) {
    const auto table = std::make_shared<Table>();
    table->list = list;
    Processes processes;
    processes.list = [table](std::vector<RunningProcess>* all, std::string*) {
        for (const FakeProcess& p : *table->list) all->push_back({p.pid, p.name, p.commandName});
        return true;
    };
    processes.open = [table](unsigned pid, GameSource* source, std::string* name, std::string* why) {
        const auto at = std::find_if(table->list->begin(), table->list->end(),
                                     [pid](const FakeProcess& p) { return p.pid == pid; });
        // True only for an entry found with no image and no openFails; every other open,
        // successful or not, sets it false.
        table->refused = at != table->list->end() && at->image == nullptr && at->openFails.empty();
        if (at == table->list->end()) {
            *why = "no process with that id is running";
            return false;
        }
        if (!at->openFails.empty() || at->image == nullptr) {
            *why = at->openFails.empty() ? at->refusedWhy : at->openFails;
            return false;
        }
        // Later calls answer from the entry itself, through a pointer into the list, while the
        // readers below keep a copy of it that shares its image.
        table->open = &*at;
        const FakeProcess process = *at;
        *source = {[process](HostAddress a) { return imageRegion(*process.image, a); },
                   [process](HostAddress a, unsigned char* out, std::uint32_t n) {
                       // A read fails when failsAt lies in [a, a + n): with a = 0x1000 and n = 16,
                       // failsAt 0x100F fails and 0x1010 reads.
                       if (process.failsAt != 0 && a <= process.failsAt && process.failsAt - a < n) return false;
                       return readImage(*process.image, a, out, n);
                   }};
        *name = process.unnamed ? "" : process.name;
        return true;
    };
    processes.openRefused = [table] { return table->refused; };
    processes.readProblem = [] { return std::string("it has ended"); };
    processes.hasPlugin = [table] { return table->open != nullptr && table->open->pluginLoaded; };
    processes.runs = [table](const std::string& file) {
        return table->open != nullptr && !table->open->runs.empty() && table->open->runs == file;
    };
    processes.close = [table] { table->open = nullptr; };
    processes.path = [table] {
        return table->open != nullptr ? ProcessPath{table->open->runs, table->open->throughItsRoot, table->open->replaced}
                                      : ProcessPath{};
    };
    processes.fileChangedSince = [table](const std::string& file) {
        return table->open != nullptr && table->open->fileChanged && table->open->runs == file;
    };
    return processes;
}

// An empty list: list gives nothing and every open fails as no such process.
Processes noProcesses() { return fakeProcesses(std::make_shared<std::vector<FakeProcess>>()); }
