/*
 * Implements AtomicOutputFile. fscalls::openOutput opens each output either in place, as an
 * unnamed file, or under a staged temporary name, and the output writes through a
 * WriteBehindStream over a FileStream. Calls go in this order: construct, write to stream(), then
 * one of commit(), commitTogether(), commitAsNew() or discard(). finish() flushes, applies the
 * pending permissions and names an unnamed file before any target is touched. m_done marks the
 * end: after a commit, discard() and the destructor do nothing, and a further finish() throws.
 */
#include "AtomicOutputFile.h"

#include "FileForm.h"
#include "FileSystemCalls.h"
#include "RandomSource.h"

#include <atomic>
#include <vector>

namespace cryvault {
namespace {

// The default is process-wide and atomic, so it can be read from any thread while the test setup
// changes it.
std::atomic<AtomicOutputFile::Temporary> g_defaultTemporary{AtomicOutputFile::Temporary::Unnamed};

} // namespace

namespace fscalls {

std::filesystem::path temporaryNameBeside(const std::filesystem::path& target)
{
    // Six random bytes become twelve lowercase hex digits after ".part-"; a byte of 0x3f, for
    // example, adds '3' from its high nibble and 'f' from its low one.
    std::uint8_t tag[6];
    // Without random bytes the call throws instead of falling back to a predictable name.
    if (RandomBytes(tag, sizeof tag) != 0)
        throw EFileError("Cannot create a temporary file beside \"" + target.string() + "\"");
    std::filesystem::path name = target;
    name += ".part-";
    for (const std::uint8_t b : tag) {
        name += "0123456789abcdef"[b >> 4];
        name += "0123456789abcdef"[b & 15];
    }
    return name;
}

} // namespace fscalls

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target, Temporary temporary)
    : AtomicOutputFile(target, std::filesystem::path(), temporary)
{
}

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target, const std::filesystem::path& source,
                                   Temporary temporary)
    : m_target(followOutputLinks(target))
{
    // Links are followed before opening, so the output kind and the staged name belong to the file
    // that is actually replaced.
    const fscalls::OpenedOutput opened = fscalls::openOutput(m_target, temporary == Temporary::Unnamed, source);
    m_inPlace = opened.kind == fscalls::OpenedOutput::Kind::InPlace;
    m_unnamed = opened.kind == fscalls::OpenedOutput::Kind::Unnamed;
    m_staged = opened.temporary;
    m_permissions = opened.permissions;
    m_file = std::make_unique<FileStream>(opened.file, target);
    m_stream = std::make_unique<WriteBehindStream>(*m_file);
}

AtomicOutputFile::AtomicOutputFile(std::FILE* inPlace, const std::filesystem::path& name)
    : m_target(name),
      m_file(std::make_unique<FileStream>(inPlace, name)),
      m_stream(std::make_unique<WriteBehindStream>(*m_file)),
      m_inPlace(true)
{
}

std::unique_ptr<AtomicOutputFile> AtomicOutputFile::standardOutput()
{
    // The name "-" is used only in messages; since the output is in place, a commit never renames
    // anything.
    return std::unique_ptr<AtomicOutputFile>(new AtomicOutputFile(fscalls::openStandardOutput(), "-"));
}

AtomicOutputFile::~AtomicOutputFile()
{
    // An uncommitted output is thrown away; after a commit, m_done makes this a no-op.
    discard();
}

void AtomicOutputFile::restrictToOwner()
{
    if (!m_inPlace)
        m_permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
}

void AtomicOutputFile::discard() noexcept
{
    if (m_done)
        return;
    m_done = true;
    // The stream goes first because its background writes go into m_file.
    m_stream.reset(); // what is still in flight is dropped
    m_file.reset();   // an unnamed file vanishes with its last handle
    // Only a staged name is removed; an in-place output has none, so its target is never deleted
    // here.
    if (!m_staged.empty())
        fscalls::removeQuietly(m_staged);
    m_staged.clear();
}

// Writes out what is buffered and gives the bytes a name beside the target;
// everything that can fail for want of space or rights fails here, before
// any target is touched.
void AtomicOutputFile::finish()
{
    if (m_done)
        throw EFileError("Cannot write file \"" + m_target.string() + "\". It was already closed.");
    // Flushing first means a failed background write throws before any rename or chmod.
    m_stream->flush(); // throws a write that failed behind the engine
    // The bytes are complete: the output may now be as open as it will be
    // under the target's name.
    if (m_permissions)
        fscalls::setPermissions(m_file->file(), m_staged, *m_permissions, m_target);
    // After this, an unnamed output has a staged name too, so the commit paths handle both kinds
    // the same way through m_staged.
    if (m_unnamed)
        m_staged = fscalls::nameUnnamed(m_file->file(), m_target);
    // close() reports a failed final write that the destructor could not report.
    m_file->close();
}

void AtomicOutputFile::commitTogether(std::initializer_list<AtomicOutputFile*> outputs)
{
    // Every output is finished before any target is replaced, so a failure here leaves all targets
    // untouched.
    for (AtomicOutputFile* output : outputs)
        output->finish();

    struct Replaced {
        AtomicOutputFile* output;
        bool existed;
        std::filesystem::path backup;
    };
    std::vector<Replaced> replaced;
    // A lone output needs no backup: if its single replace fails, nothing has changed yet.
    const bool several = outputs.size() > 1;
    for (AtomicOutputFile* output : outputs) {
        if (output->m_inPlace)
            continue;
        std::error_code error;
        // When exists() reports an error, it returns false and the target is treated as new.
        const bool existed = std::filesystem::exists(output->m_target, error);
        // A second link keeps the old file reachable until all are in place.
        const std::filesystem::path backup =
            several && existed ? fscalls::linkBeside(output->m_target) : std::filesystem::path();
        error = fscalls::replace(output->m_staged, output->m_target);
        if (error) {
            // The failing target was not replaced, so its backup link only needs removing.
            if (!backup.empty())
                fscalls::removeQuietly(backup);
            // Already replaced outputs are undone newest first: a backup is moved back over its
            // target, and a target that did not exist before is removed.
            for (auto undo = replaced.rbegin(); undo != replaced.rend(); ++undo) {
                if (!undo->backup.empty()) {
                    // Once the backup is back under the target's name, it is no longer a temporary
                    // to clean up.
                    if (!fscalls::replace(undo->backup, undo->output->m_target))
                        fscalls::untrackTemporary(undo->backup);
                } else if (!undo->existed) {
                    fscalls::removeQuietly(undo->output->m_target);
                }
            }
            // m_done is still false for every output, so their discard() or destructor removes the
            // staged files that were left.
            throw EFileError("Cannot write file \"" + output->m_target.string() + "\". " + error.message());
        }
        // The staged name now is the target, so it is untracked and cleared so that discard()
        // cannot remove the target.
        fscalls::untrackTemporary(output->m_staged);
        output->m_staged.clear();
        replaced.push_back({output, existed, backup});
    }
    // Backups are dropped only after every target is in place.
    for (const Replaced& done : replaced) {
        if (!done.backup.empty())
            fscalls::removeQuietly(done.backup);
    }
    // m_done is set only here, so after a throw every output can still be discarded.
    for (AtomicOutputFile* output : outputs)
        output->m_done = true;
}

bool AtomicOutputFile::commitAsNew()
{
    if (m_inPlace)
        return false; // the target exists: it is what is written in place
    finish();
    const std::error_code error = fscalls::placeNew(m_staged, m_target);
    // When the name is taken, the output stays finished but uncommitted, and the caller may
    // discard it or commit it.
    if (error == std::errc::file_exists)
        return false;
    if (error)
        throw EFileError("Cannot write file \"" + m_target.string() + "\". " + error.message());
    // As in commitTogether, the staged name has become the target and must not be removed later.
    fscalls::untrackTemporary(m_staged);
    m_staged.clear();
    m_done = true;
    return true;
}

AtomicOutputFile::Temporary AtomicOutputFile::defaultTemporary()
{
    return g_defaultTemporary.load();
}

void AtomicOutputFile::setDefaultTemporary(Temporary temporary)
{
    g_defaultTemporary.store(temporary);
}

void AtomicOutputFile::removeTemporariesOnSignals()
{
    fscalls::removeTemporariesOnSignals();
}

} // namespace cryvault
