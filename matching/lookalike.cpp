// The default lookalike test: the host of a URL, the edit distance and the confusable score.
#include "lookalike.h"

#include <cassert>
#include <cstring>
#include <new>

namespace pelorin {

// Judges whether a host could be taken for a listed entry, by steps of rising cost: equal length,
// a capped edit distance, then a score of confusable bytes. TestLookalike runs them and stops at
// the first that fails, while ExtractHost cuts the host out of a URL through HostStart. No state
// is shared between calls. Bytes are compared exactly, so both texts need the same letter case
// beforehand.
const char* HostStart(const char* url, char* window)
{
    // strncpy writes no NUL when the URL fills the window; the last byte, zeroed here and never
    // copied over, ends the text.
    std::memset(window, 0, kHostBufferSize);
    std::strncpy(window, url, kUrlHostWindow);
    const char* slashes = std::strstr(window, "//");
    return slashes != nullptr ? slashes + 2 : nullptr;
}

int ExtractHost(const char* url, char* host)
{
    assert(url != nullptr && host != nullptr);
    char urlCopy[kHostBufferSize];
    const char* start = HostStart(url, urlCopy);
    if (start == nullptr) {
        return kNoHost;
    }
    // A backslash ends the host only when no "/" follows at all.
    const char* end = std::strchr(start, '/');
    if (end == nullptr) {
        end = std::strchr(start, '\\');
    }
    if (end == nullptr) {
        end = start + std::strlen(start);
    }
    const std::size_t length = static_cast<std::size_t>(end - start);
    // memcpy brings no terminator, so the zeroed buffer supplies it; "//" uses two bytes of the
    // window, which leaves room for it.
    std::memset(host, 0, kHostBufferSize);
    std::memcpy(host, start, length);
    return static_cast<int>(length);
}

int EditDistance(const char* a, const char* b)
{
    const std::size_t m = std::strlen(a);
    const std::size_t n = std::strlen(b);
    if (m == 0) {
        return static_cast<int>(n);
    }
    if (n == 0) {
        return static_cast<int>(m);
    }
    const std::size_t columns = n + 1;
    // Dividing instead of multiplying keeps the check itself from wrapping: past it, (m + 1) *
    // columns * sizeof(int) fits in size_t.
    if (m + 1 > static_cast<std::size_t>(-1) / sizeof(int) / columns) {
        return -1;
    }
    int* table = new (std::nothrow) int[(m + 1) * columns];
    if (table == nullptr) {
        return -1;
    }
    // Column 0 is the cost of deleting i bytes, row 0 that of inserting j; every other cell builds
    // on these.
    for (std::size_t i = 0; i <= m; ++i) {
        table[i * columns] = static_cast<int>(i);
    }
    for (std::size_t j = 0; j <= n; ++j) {
        table[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= m; ++i) {
        for (std::size_t j = 1; j <= n; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = table[(i - 1) * columns + j] + 1;
            const int insert = table[i * columns + j - 1] + 1;
            const int replace = table[(i - 1) * columns + j - 1] + cost;
            best = insert < best ? insert : best;
            best = replace < best ? replace : best;
            table[i * columns + j] = best;
        }
    }
    const int result = table[m * columns + n];
    delete[] table;
    return result;
}

int BoundedEditDistance(const char* a, const char* b, int cutoff)
{
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(std::strlen(a));
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(std::strlen(b));
    const int over = cutoff + 1;
    // Each byte of length difference costs at least one edit. This return also keeps the final
    // index, n - m + k, within the band.
    if (m - n > cutoff || n - m > cutoff) {
        return over;
    }
    // The two stack rows are sized for kMaxEditCutoff, so a wider band must not reach them. A -1
    // from EditDistance is not above cutoff and passes through unchanged.
    if (cutoff > kMaxEditCutoff) {
        const int distance = EditDistance(a, b);
        return distance > cutoff ? over : distance;
    }
    // Row i holds cell (i, j) at d = j - i + cutoff: cell (i - 1, j - 1) is
    // at the same d of the row before, cell (i - 1, j) one further.
    const std::ptrdiff_t k = cutoff;
    int rows[2][2 * kMaxEditCutoff + 1];
    int* previous = rows[0];
    int* current = rows[1];
    for (std::ptrdiff_t d = 0; d <= 2 * k; ++d) {
        const std::ptrdiff_t j = d - k;
        // Cells outside the table hold over, so no path through them can come out within cutoff.
        previous[d] = j >= 0 && j <= n && j < over ? static_cast<int>(j) : over;
    }
    for (std::ptrdiff_t i = 1; i <= m; ++i) {
        int rowMinimum = over;
        for (std::ptrdiff_t d = 0; d <= 2 * k; ++d) {
            const std::ptrdiff_t j = i + d - k;
            int cell = over;
            if (j == 0) {
                cell = i < over ? static_cast<int>(i) : over;
            } else if (j > 0 && j <= n) {
                // For "AB" and "AC" with cutoff 1, the rows run {2,0,1}, {1,0,1}, {1,1,2}, and the
                // middle cell of the last gives distance 1.
                cell = previous[d] + (a[i - 1] == b[j - 1] ? 0 : 1);
                // At the band's last cell, d + 1 would lie outside the band, so the step from
                // above is left out; likewise the step from the left at d = 0.
                if (d < 2 * k && previous[d + 1] + 1 < cell) {
                    cell = previous[d + 1] + 1;
                }
                if (d > 0 && current[d - 1] + 1 < cell) {
                    cell = current[d - 1] + 1;
                }
                cell = cell < over ? cell : over;
            }
            current[d] = cell;
            rowMinimum = cell < rowMinimum ? cell : rowMinimum;
        }
        // A path to the last cell crosses every row, and never gets cheaper.
        if (rowMinimum > cutoff) {
            return over;
        }
        int* swapped = previous;
        previous = current;
        current = swapped;
    }
    // The swap left the last row in previous, or row 0 when a is empty. Column n sits at d = n - m
    // + k there: lengths 4 and 5 with cutoff 2 read d = 3.
    return previous[n - m + k];
}

int ConfusableClass(char c)
{
    switch (c) {
    case '0':
    case 'O':
    case 'o':
        return 1;
    case '1':
    case 'I':
    case 'L':
    case 'i':
    case 'l':
    case '|':
        return 2;
    default:
        return 0;
    }
}

static int Contribution(char x, char y)
{
    if (x == y) {
        return 0;
    }
    const int cls = ConfusableClass(x);
    // Class 0 must not match itself: "A" and "B" are both 0 and score -50, while "O" and "0" share
    // class 1 and score 100.
    return cls != 0 && cls == ConfusableClass(y) ? 100 : -50;
}

int ConfusableScore(const char* a, const char* b)
{
    std::size_t lengthA = std::strlen(a);
    std::size_t lengthB = std::strlen(b);
    // With the longer string in a, one bound check on b is enough, and the score is the same
    // whichever way round the arguments come.
    if (lengthA < lengthB) {
        const char* swapped = a;
        a = b;
        b = swapped;
        const std::size_t swappedLength = lengthA;
        lengthA = lengthB;
        lengthB = swappedLength;
    }
    // One confusable pair outweighs one other difference (100 - 50 = 50) but not two, which bring
    // the sum to 0.
    int sum = 0;
    for (std::size_t i = 0; i < lengthA; ++i) {
        // Past the shorter string's end every position counts as differing.
        sum += i < lengthB ? Contribution(a[i], b[i]) : -50;
    }
    return sum;
}

LookalikeOutcome TestLookalike(const char* host, std::size_t hostLength, const char* entry,
                               std::size_t entryLength, int maxDistance)
{
    assert(maxDistance >= 0 && maxDistance <= kMaxEditCutoff);
    // A fresh outcome already says LOOKALIKE_LENGTH, so the return below needs to set nothing.
    LookalikeOutcome outcome;
    if (hostLength != entryLength) {
        return outcome;
    }
    // Within the asserted range no heap is used, so -1 cannot come back here.
    outcome.distance = BoundedEditDistance(host, entry, maxDistance);
    if (outcome.distance == 0) {
        outcome.failed = LOOKALIKE_SAME_SITE;
        return outcome;
    }
    if (outcome.distance > maxDistance) {
        outcome.failed = LOOKALIKE_TOO_FAR;
        return outcome;
    }
    // The score goes by position, not by edits: "ABCD" and "BCDA" are 2 edits apart but differ in
    // all four places.
    outcome.score = ConfusableScore(host, entry);
    outcome.failed = outcome.score > 0 ? LOOKALIKE_PASSES : LOOKALIKE_SCORE;
    return outcome;
}

} // namespace pelorin
