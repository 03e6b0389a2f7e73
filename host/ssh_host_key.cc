// Reading, or making at the first start, the SSH host key.
#include "host/ssh_host_key.h"

#include <cstring>

#include "platform/linux_private_file.h"

namespace host {
namespace {

// The public half is taken from the private key and hashed with SHA-256 into fingerprint text. Any
// failure gives "", which `load_ssh_host_key` reports as an error, and `pub` is freed on both
// paths.
std::string fingerprint_of(ssh_key key) {
    ssh_key pub = nullptr;
    if (ssh_pki_export_privkey_to_pubkey(key, &pub) != SSH_OK) return {};
    unsigned char* hash = nullptr;
    std::size_t len = 0;
    std::string out;
    if (ssh_get_publickey_hash(pub, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
        if (text) out = text;
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(pub);
    return out;
}

// A new key written whole, readable by its owner only; "" or why not.
std::string make_key(const std::string& path, SshHostKey& out) {
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &out.key) != SSH_OK)
        return "an ed25519 key could not be made";
    char* text = nullptr;
    // The null passphrase arguments export the key unencrypted, so the server can read it at start
    // without asking.
    if (ssh_pki_export_privkey_base64(out.key, nullptr, nullptr, nullptr, &text) != SSH_OK)
        return "the new key could not be written out";
    std::string error;
    const bool kept = platform::replace_private_file(path, text, error);
    // The key's text does not outlive its write.
    std::memset(text, 0, std::strlen(text));
    ssh_string_free_char(text);
    // On failure `out.key` still holds the new key; the caller frees it because the reason is
    // non-empty.
    if (!kept) return error;
    out.made = true;
    return {};
}

}  // namespace

// A problem with the path stops the start before any key is read or made; otherwise `there`
// chooses between making a key and importing one. Any failure afterwards, including an empty
// fingerprint, frees the key and leaves `out.key` null, so a non-empty reason never comes with a
// key.
std::string load_ssh_host_key(const std::string& path, SshHostKey& out) {
    std::string problem;
    const bool there = platform::private_file_problem(path, problem);
    if (!problem.empty()) return problem;
    std::string why;
    if (!there) {
        why = make_key(path, out);
    } else if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &out.key) !=
               SSH_OK) {
        why = path + " is not a private key libssh can read";
    } else if (ssh_key_type(out.key) != SSH_KEYTYPE_ED25519) {
        why = path + " holds a " + ssh_key_type_to_char(ssh_key_type(out.key)) +
              " key; the host key is an ed25519 one";
    }
    if (why.empty()) out.fingerprint = fingerprint_of(out.key);
    if (why.empty() && out.fingerprint.empty()) why = path + ": the key's fingerprint could not be made";
    if (!why.empty()) {
        ssh_key_free(out.key);
        out.key = nullptr;
    }
    return why;
}

}  // namespace host
