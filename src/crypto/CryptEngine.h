#pragma once

#include "CryptBase.h"

#include <cstdint>
#include <functional>

namespace cryvault {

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

protected:
    // (done * 100) div total; an empty input counts as complete.
    void reportProgress(std::uint64_t done, std::uint64_t total)
    {
        setProgress(total == 0 ? 100 : static_cast<int>(done * 100 / total));
    }

private:
    int m_progress = 0;
};

} // namespace cryvault
