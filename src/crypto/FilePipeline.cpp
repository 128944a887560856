/*
 * Keeps the settings new streams take, and the count of outputs written behind, in process-wide
 * atomics: filePipeline copies the settings out, setFilePipeline replaces them, and each live
 * WriterOnCore raises the count that coreFreeForReader weighs.
 */
#include "FilePipeline.h"

#include <atomic>
#include <thread>

namespace cryvault {
namespace {

// Each starts from FilePipeline's defaults.
std::atomic<std::size_t> g_blockBytes{FilePipeline{}.blockBytes};
std::atomic<std::size_t> g_blocks{FilePipeline{}.blocks};
std::atomic<std::uint64_t> g_readAheadFrom{FilePipeline{}.readAheadFrom};
std::atomic<unsigned> g_cores{FilePipeline{}.cores};
std::atomic<unsigned> g_writers{0};

} // namespace

unsigned coresOnThisMachine()
{
    // Asked once; hardware_concurrency returns 0 when unknown, and then coreFreeForReader is
    // false.
    static const unsigned cores = std::thread::hardware_concurrency();
    return cores;
}

FilePipeline filePipeline()
{
    return {g_blockBytes.load(), g_blocks.load(), g_readAheadFrom.load(), g_cores.load()};
}

void setFilePipeline(const FilePipeline& settings)
{
    g_blockBytes.store(settings.blockBytes);
    g_blocks.store(settings.blocks);
    g_readAheadFrom.store(settings.readAheadFrom);
    g_cores.store(settings.cores);
}

WriterOnCore::WriterOnCore()
{
    g_writers.fetch_add(1);
}

WriterOnCore::~WriterOnCore()
{
    g_writers.fetch_sub(1);
}

// For example, 4 cores with two writers gives 4 >= 4, so the reader runs; a third writer stops it.
bool coreFreeForReader(unsigned cores)
{
    // The engine's thread, the writers' and the reader's own.
    return cores >= 2 + g_writers.load();
}

} // namespace cryvault
