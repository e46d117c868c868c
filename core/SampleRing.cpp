// CDataPipe: the ring of recorded samples between capture and analysis.
#include "core/SampleRing.h"

#include <algorithm>

CDataPipe::CDataPipe(int capacity) : capacity_(std::max(capacity, 1)), items_(capacity_) {}

int CDataPipe::getAvailable() const { return read_ <= write_ ? write_ - read_ : write_ + capacity_ - read_; }

bool CDataPipe::pushData(const int32_t* samples, int n) {
    bool overrun = false;
    for (int i = 0; i < n; ++i) {
        items_[write_] = samples[i];
        write_ = (write_ + 1) % capacity_;
        if (write_ == read_) {
            read_ = (read_ + 1) % capacity_;
            ++overruns_;
            overrun = true;
        }
    }
    return overrun;
}

void CDataPipe::peekData(int32_t* destination, int n, int& copied) const {
    copied = std::min(std::max(n, 0), getAvailable());
    // At most two runs: up to the end of the storage, then from its start.
    const int first = std::min(copied, capacity_ - read_);
    std::copy_n(items_.begin() + read_, first, destination);
    std::copy_n(items_.begin(), copied - first, destination + first);
}

bool CDataPipe::skipData(int n) {
    const int available = getAvailable();
    const int skipped = std::min(std::max(n, 0), available);
    read_ = (read_ + skipped) % capacity_;
    return read_ == write_;
}
