#pragma once

#include "ByteStream.h"
#include "WriteBehindStream.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>

namespace cryvault {

// An output file that appears whole or not at all. The bytes go to a file
// without a name in the target's folder (Linux O_TMPFILE) or, where the
// system has none, to a temporary name beside the target; commit() puts it
// in place of the target in one step, and an output that is destroyed
// uncommitted leaves nothing behind and the target untouched.
//
// A target that is a symlink has the file it points to replaced, unless the
// link is another user's in a folder everyone may write to (see
// followOutputLinks); a target that exists and is not a regular file (a
// FIFO, a device) is written in place. A replaced file keeps its permission
// bits; a new file made from a source gets no more than the source's, limited
// by the umask. Until the output is committed, only its owner can open it.
// The bytes are written behind the engine on a thread of their own
// (WriteBehindStream); a write that failed there makes commit() fail.
class AtomicOutputFile {
public:
    enum class Temporary {
        Unnamed, // unnamed where the file system allows it, named otherwise
        Named,   // always a temporary name beside the target
    };

    // An output of its own (a key file, a saved text): a new file gets what
    // the umask allows.
    explicit AtomicOutputFile(const std::filesystem::path& target, Temporary temporary = defaultTemporary());
    // An output made from the file source (an encryption's or decryption's
    // input): a new file is no more open than source.
    AtomicOutputFile(const std::filesystem::path& target, const std::filesystem::path& source,
                     Temporary temporary = defaultTemporary());
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // The process's standard output, written in place.
    static std::unique_ptr<AtomicOutputFile> standardOutput();

    ByteStream& stream() { return *m_stream; }
    // The file that is written or replaced (symlinks followed).
    const std::filesystem::path& target() const { return m_target; }
    bool writesInPlace() const { return m_inPlace; }

    // Puts the output in place; throws EFileError and leaves the target as it
    // was when the bytes cannot be written or moved.
    void commit() { commitTogether({this}); }
    // Puts the output in place only where nothing has the target's name, so
    // that a file made there since the caller looked is never replaced. False,
    // with the output left uncommitted, when something has the name.
    bool commitAsNew();
    // Makes the output readable by its owner only (key files), whatever it
    // replaces; an output written in place keeps its bits.
    void restrictToOwner();

    // Throws the output away (as the destructor does without a commit).
    void discard() noexcept;

    // Puts several outputs of one operation in place so that either all of
    // them replace their targets or, on a failure, every target is as before
    // (where the file system can hold a second link to an existing target).
    static void commitTogether(std::initializer_list<AtomicOutputFile*> outputs);

    // Where outputs go by default; the command line's tests choose Named to
    // exercise the path of systems without unnamed files.
    static Temporary defaultTemporary();
    static void setDefaultTemporary(Temporary temporary);

    // Makes SIGINT, SIGTERM and SIGHUP remove the named temporaries in use
    // before the process ends (for programs without an event loop of their own).
    static void removeTemporariesOnSignals();

private:
    AtomicOutputFile(std::FILE* inPlace, const std::filesystem::path& name);
    void finish();

    std::filesystem::path m_target;
    std::unique_ptr<FileStream> m_file;
    std::unique_ptr<WriteBehindStream> m_stream; // over m_file, so it goes first
    bool m_inPlace = false;
    bool m_unnamed = false;
    bool m_done = false;
    // A name the bytes carry before they replace the target.
    std::filesystem::path m_staged;
    // What the output's permission bits become once its bytes are all there.
    std::optional<std::filesystem::perms> m_permissions;
};

} // namespace cryvault
