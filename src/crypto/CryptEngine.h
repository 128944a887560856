#pragma once

#include "CryptBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace cryvault {

// Thrown out of a stream operation whose cancel flag was raised; the file
// forms discard their outputs on the way out.
class EOperationCancelled : public std::runtime_error {
public:
    EOperationCancelled()
        : std::runtime_error("The operation was cancelled.")
    {
    }
};

// Base of the engines that report the progress of their stream operations.
class TCryptEngine : public TCryptBase {
public:
    using ChangeHandler = std::function<void(TCryptEngine& sender)>;

    // Percentage of the running stream operation, 0 to 100. Setting a
    // different value stores it and calls OnChange.
    int Progress() const noexcept { return m_progress; }
    void setProgress(int value)
    {
        if (value == m_progress)
            return;
        m_progress = value;
        if (OnChange)
            OnChange(*this);
    }

    ChangeHandler OnChange;

    // A flag another thread raises to stop the running stream operation: the
    // engine looks at it with every chunk and throws EOperationCancelled.
    // The flag must outlive the operation; nullptr (the default) never stops.
    void setCancelFlag(const std::atomic<bool>* flag) noexcept { m_cancel = flag; }

protected:
    // (done * 100) div total; an empty input counts as complete. Called once
    // per chunk, so it is also where a cancelled operation stops.
    void reportProgress(std::uint64_t done, std::uint64_t total)
    {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            throw EOperationCancelled();
        setProgress(total == 0 ? 100 : static_cast<int>(done * 100 / total));
    }

private:
    int m_progress = 0;
    const std::atomic<bool>* m_cancel = nullptr;
};

} // namespace cryvault
