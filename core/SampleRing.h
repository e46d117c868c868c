// CDataPipe: the ring of recorded samples between capture and analysis.
#pragma once

#include <cstdint>
#include <vector>

// A ring of 32-bit samples that holds at most capacity - 1 of them (read =
// write means empty). When it is full the oldest sample is overwritten and
// counted as an overrun: capture never waits for the analysis.
class CDataPipe {
public:
    explicit CDataPipe(int capacity);

    int getCapacity() const { return capacity_; }
    int getAvailable() const;
    int getOverruns() const { return overruns_; }

    // Appends n samples; true when older samples were lost to make room.
    bool pushData(const int32_t* samples, int n);
    // Copies the n oldest samples without consuming them; copied receives
    // how many there were (at most the available count).
    void peekData(int32_t* destination, int n, int& copied) const;
    // Drops up to n of the oldest samples; true when the ring ran empty.
    bool skipData(int n);

private:
    int capacity_;
    std::vector<int32_t> items_;
    int read_ = 0;
    int write_ = 0;
    int overruns_ = 0;
};
