// An in-memory disk for tests. Names match without regard to case, as on
// the host system; a file keeps the name it was created with. Tests can
// make a name unreadable (there, but not to be read), put something that
// is no regular file in its place (a FIFO or a directory: every open is
// refused), or fail writes to it.
#pragma once

#include <algorithm>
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
    std::set<std::string> not_regular;          // upper-case names
    std::set<std::string> failing_writes;       // upper-case names
    bool full = false;      // a full disk: a write that needs room fails (and leaves no trace)
    std::vector<std::string> log;               // "write X", "append X", "remove X", ...
    std::uint64_t bytes_read = 0;               // by read_all and read_at, for memory bounds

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
    std::string contents(const std::string& path) {
        std::string* f = find(path);
        return f ? *f : std::string();
    }
    void put(const std::string& path, std::string_view data) { files[name_of(path)] = data; }

    // What opening the name answers before any data is touched.
    int open_error(const std::string& path) {
        if (not_regular.count(upper(path))) return DOS_ACCESS_DENIED;
        return find(path) ? DOS_OK : DOS_FILE_NOT_FOUND;
    }
    int read_error(const std::string& path) {
        int err = open_error(path);
        return err == DOS_OK && unreadable.count(upper(path)) ? DOS_ACCESS_DENIED : err;
    }

    bool exists(const std::string& path) override {
        return find(path) || not_regular.count(upper(path));
    }
    bool can_read(const std::string& path) override { return read_error(path) == DOS_OK; }
    int read_all(const std::string& path, std::string& out) override {
        if (int err = read_error(path)) return err;
        out = *find(path);
        bytes_read += out.size();
        return DOS_OK;
    }
    int read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                std::string& out) override {
        if (int err = read_error(path)) return err;
        const std::string& d = *find(path);
        if (offset + n > d.size()) return DOS_READ_PAST_EOF;
        out = d.substr(offset, n);
        bytes_read += n;
        return DOS_OK;
    }
    int size(const std::string& path, std::uint64_t& out) override {
        if (int err = open_error(path)) return err;
        std::string* f = find(path);
        out = f->size();
        return DOS_OK;
    }
    int write_all(const std::string& path, std::string_view data) override {
        if (not_regular.count(upper(path))) return DOS_ACCESS_DENIED;
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        if (full && !data.empty()) return DOS_WRITE_ERROR;
        log.push_back("write " + name_of(path));
        files[name_of(path)] = std::string(data);
        return DOS_OK;
    }
    int create_with(const std::string& path, std::string_view data) override {
        if (exists(path)) return DOS_FILE_EXISTS;
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        if (full && !data.empty()) return DOS_WRITE_ERROR;
        log.push_back("create " + path);
        files[path] = std::string(data);
        return DOS_OK;
    }
    int append(const std::string& path, std::string_view data) override {
        if (int err = open_error(path)) return err;
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        if (full && !data.empty()) return DOS_WRITE_ERROR;
        std::string* f = find(path);
        log.push_back("append " + name_of(path));
        // Before a Ctrl-Z mark near the end, as the real disk does it.
        const std::size_t look = std::min(f->size(), TEXT_TAIL);
        f->resize(f->size() - look + text_append_at(std::string_view(*f).substr(f->size() - look)));
        f->append(data);
        return DOS_OK;
    }
    int write_at(const std::string& path, std::uint64_t offset, std::string_view data) override {
        if (int err = open_error(path)) return err;
        std::string* f = find(path);
        if (failing_writes.count(upper(path))) return DOS_WRITE_ERROR;
        if (full && offset + data.size() > f->size()) return DOS_WRITE_ERROR;
        log.push_back("write_at " + name_of(path) + " " + std::to_string(offset));
        if (f->size() < offset + data.size()) f->resize(offset + data.size(), '\0');
        f->replace(offset, data.size(), data);
        return DOS_OK;
    }
    int create_exclusive(const std::string& path) override {
        if (exists(path)) return DOS_FILE_EXISTS;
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
