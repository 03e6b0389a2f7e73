// An in-memory disk for tests. Names match without regard to case, as on
// the host system; a file keeps the name it was created with. Tests can
// make a name unreadable or fail writes to it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform::testing {

struct FakeFiles final : Files {
    std::map<std::string, std::string> files;   // name as created -> contents
    std::set<std::string> unreadable;           // upper-case names
    std::set<std::string> failing_writes;       // upper-case names
    std::vector<std::string> log;               // "write X", "append X", "remove X", ...

    static std::string upper(std::string_view s) { return upper_text(s); }
    std::string* find(const std::string& path) {
        auto it = files.find(path);
        if (it != files.end()) return &it->second;
        std::string u = upper(path);
        for (auto& [name, data] : files)
            if (upper(name) == u) return &data;
        return nullptr;
    }
    std::string name_of(const std::string& path) {
        std::string u = upper(path);
        for (auto& [name, data] : files)
            if (upper(name) == u) return name;
        return path;
    }
    bool exists(const std::string& path) { return find(path) != nullptr; }
    std::string contents(const std::string& path) {
        std::string* f = find(path);
        return f ? *f : std::string();
    }
    void put(const std::string& path, std::string_view data) { files[name_of(path)] = data; }

    bool can_read(const std::string& path) override {
        return find(path) && !unreadable.count(upper(path));
    }
    int read_all(const std::string& path, std::string& out) override {
        if (!can_read(path)) return DOS_FILE_NOT_FOUND;
        out = *find(path);
        return DOS_OK;
    }
    int read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                std::string& out) override {
        if (!can_read(path)) return DOS_FILE_NOT_FOUND;
        const std::string& d = *find(path);
        if (offset + n > d.size()) return DOS_READ_PAST_EOF;
        out = d.substr(offset, n);
        return DOS_OK;
    }
    int size(const std::string& path, std::uint64_t& out) override {
        std::string* f = find(path);
        if (!f) return DOS_FILE_NOT_FOUND;
        out = f->size();
        return DOS_OK;
    }
    int write_all(const std::string& path, std::string_view data) override {
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        log.push_back("write " + name_of(path));
        files[name_of(path)] = std::string(data);
        return DOS_OK;
    }
    int append(const std::string& path, std::string_view data) override {
        std::string* f = find(path);
        if (!f) return DOS_FILE_NOT_FOUND;
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        log.push_back("append " + name_of(path));
        f->append(data);
        return DOS_OK;
    }
    int write_at(const std::string& path, std::uint64_t offset, std::string_view data) override {
        std::string* f = find(path);
        if (!f) return DOS_FILE_NOT_FOUND;
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        log.push_back("write_at " + name_of(path) + " " + std::to_string(offset));
        if (f->size() < offset + data.size()) f->resize(offset + data.size(), '\0');
        f->replace(offset, data.size(), data);
        return DOS_OK;
    }
    int create_exclusive(const std::string& path) override {
        if (find(path)) return DOS_FILE_EXISTS;
        if (failing_writes.count(upper(path))) return DOS_PATH_NOT_FOUND;
        log.push_back("create " + path);
        files[path] = std::string();
        return DOS_OK;
    }
    int remove(const std::string& path) override {
        std::string* f = find(path);
        if (!f) return DOS_FILE_NOT_FOUND;
        log.push_back("remove " + name_of(path));
        files.erase(name_of(path));
        return DOS_OK;
    }
    int rename(const std::string& from, const std::string& to) override {
        std::string* f = find(from);
        if (!f) return DOS_FILE_NOT_FOUND;
        std::string data = *f;
        files.erase(name_of(from));
        if (find(to)) files.erase(name_of(to));
        log.push_back("rename " + from + " " + to);
        files[to] = data;
        return DOS_OK;
    }
};

}  // namespace platform::testing
