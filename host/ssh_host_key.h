// velmhost serve's SSH host key: an ed25519 key kept in the installation
// (ssh_host_ed25519_key, OpenSSH's private key format), made at the first
// start with mode 0600 and read at every start after, so callers' clients
// know the server again. Its fingerprint goes to the log, for the sysop to
// give callers. A key file others may read, or one that is not ed25519,
// stops the start with the reason.
#pragma once

#include <libssh/libssh.h>

#include <string>

namespace host {

constexpr const char* SSH_HOST_KEY_FILE = "ssh_host_ed25519_key";

struct SshHostKey {
    ssh_key key = nullptr;              // owned: ssh_key_free
    std::string fingerprint;            // "SHA256:..."
    bool made = false;                  // made just now
};

// Reads the key at `path`, or makes it there when there is none; "" or why not.
std::string load_ssh_host_key(const std::string& path, SshHostKey& out);

}  // namespace host
