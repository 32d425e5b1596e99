// The code editor's line store: lines, rows, wrapping, linear positions, file loading and saving.

#include "editor/core/AdvLines.h"

#include "editor/core/AEFuncs.h"
#include "shared/text/SoftCheck.h"

#include <algorithm>
#include <cerrno>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

EListError::EListError(long long index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

// ---- TLineSums ----------------------------------------------------------------------------------

void TLineSums::InvalidateFrom(int from) {
    // Node j covers values [j - lowbit(j), j): it stays right while j <= from.
    validUpTo_ = valid_ ? std::max(from, 0) : std::min(validUpTo_, std::max(from, 0));
    valid_ = false;
}

void TLineSums::Rebuild(const std::vector<std::int64_t>& values) {
    size_ = static_cast<int>(values.size());
    const int oldNodes = std::max(static_cast<int>(tree_.size()) - 1, 0);
    const int keep = std::clamp(validUpTo_, 0, std::min(size_, oldNodes));
    tree_.resize(values.size() + 1);
    tree_[0] = 0;
    std::copy(values.begin() + keep, values.end(), tree_.begin() + 1 + keep);
    // The kept nodes that feed a rebuilt parent are the ones on the prefix path of `keep`; the
    // rebuilt nodes then feed their parents in order, as in a full build.
    for (int i = keep; i > 0; i -= i & -i) {
        const int j = i + (i & -i);
        if (j <= size_)
            tree_[static_cast<std::size_t>(j)] += tree_[static_cast<std::size_t>(i)];
    }
    for (int i = keep + 1; i <= size_; ++i) {
        const int j = i + (i & -i);
        if (j <= size_)
            tree_[static_cast<std::size_t>(j)] += tree_[static_cast<std::size_t>(i)];
    }
    topBit_ = 1;
    while (topBit_ * 2 <= size_)
        topBit_ *= 2;
    updates_ = 0;
    validUpTo_ = size_;
    valid_ = true;
}

void TLineSums::Add(int index, std::int64_t delta) {
    if (!valid_) {
        InvalidateFrom(index); // the next rebuild takes the new value from there on
        return;
    }
    // Each update costs about 2 log2(n) steps, a rebuild about 2 n: after many updates (an edit of
    // every line, say) the tree is rebuilt once on the next query instead.
    if (++updates_ > 64 + size_ / 32) {
        InvalidateFrom(0);
        return;
    }
    for (int i = index + 1; i <= size_; i += i & -i)
        tree_[static_cast<std::size_t>(i)] += delta;
}

std::int64_t TLineSums::Prefix(int count) const {
    std::int64_t s = 0;
    for (int i = std::min(count, size_); i > 0; i -= i & -i)
        s += tree_[static_cast<std::size_t>(i)];
    return s;
}

int TLineSums::Find(std::int64_t v) const {
    if (v < 0)
        return -1;
    int pos = 0;
    std::int64_t rem = v;
    for (int step = size_ > 0 ? topBit_ : 0; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= size_ && tree_[static_cast<std::size_t>(next)] <= rem) {
            pos = next;
            rem -= tree_[static_cast<std::size_t>(next)];
        }
    }
    return pos; // the count of lines whose cumulative sum is <= v
}

// ---- TParagraphPool -----------------------------------------------------------------------------

TParagraph* TParagraphPool::Take() {
    TParagraph* p = TakeRaw();
    // A paragraph is cleaned when it is used again, not when it leaves the text, so that removing
    // many lines touches none of them. A large text buffer is not kept for a new line.
    if (p->Text.capacity() > 256 || p->Text.unit() != 1)
        p->Text = TCompactString();
    else
        p->Text.clear();
    p->Attrs.release();
    if (p->RowBreaks.capacity() > 64)
        p->RowBreaks.release();
    p->RowBreaks.clear();
    p->RowCount = 1;
    p->HighlightedIn = 0;
    return p;
}

TParagraph* TParagraphPool::TakeRaw() {
    if (free_.empty()) {
        // Blocks grow with the store, so that a large text takes few of them, but stay small enough
        // that an edit needing a few more lines does not wait for megabytes of new memory.
        const std::size_t n = std::clamp<std::size_t>(made_ / 2, 64, 4096);
        blocks_.push_back(std::make_unique<TParagraph[]>(n));
        TParagraph* block = blocks_.back().get();
        free_.reserve(free_.size() + n);
        for (std::size_t k = n; k-- > 0;)
            free_.push_back(block + k);
        made_ += n;
    }
    TParagraph* p = free_.back();
    free_.pop_back();
    return p;
}

void TParagraphPool::Give(TParagraph* p) {
    free_.push_back(p);
}

void TParagraphPool::Reset() {
    free_.clear();
    free_.shrink_to_fit();
    blocks_.clear();
    made_ = 0;
}

// ---- TAdvLines ------------------------------------------------------------------------------------

namespace {
std::int64_t SpanOf(const TParagraph& p) {
    return static_cast<std::int64_t>(p.Text.size()) + 2;
}

bool HasLineBreak(TCompactView s) {
    return s.find(U'\r') != TCompactView::npos || s.find(U'\n') != TCompactView::npos;
}

// Holds the owner's update lock for a scope, so an exception cannot leave the editor locked.
class TUpdateLockScope {
public:
    explicit TUpdateLockScope(IAdvLinesOwner* owner) : owner_(owner) {
        if (owner_)
            owner_->RaiseUpdateLock();
    }
    ~TUpdateLockScope() {
        if (owner_)
            owner_->LowerUpdateLock();
    }
    TUpdateLockScope(const TUpdateLockScope&) = delete;
    TUpdateLockScope& operator=(const TUpdateLockScope&) = delete;

private:
    IAdvLinesOwner* owner_;
};
} // namespace

TAdvLines::TAdvLines(IAdvLinesOwner* owner) : owner_(owner) {}

void TAdvLines::CheckIndex(long long i, long long limit) const {
    if (i < 0 || i >= limit)
        throw EListError(i);
}

TCompactString TAdvLines::Get(int i) const {
    if (i < 0 || i >= Count())
        return {};
    return paras_[static_cast<std::size_t>(i)]->Text;
}

const TCompactString& TAdvLines::LineRef(int i) const {
    return paras_.at(static_cast<std::size_t>(i))->Text;
}

TCompactView TAdvLines::LineView(int i) const {
    if (i < 0 || i >= Count())
        return {};
    return paras_[static_cast<std::size_t>(i)]->Text.View();
}

std::u32string_view TAdvLines::LineU32(int i, std::u32string& scratch) const {
    const TCompactView v = LineView(i);
    if (v.unit() == 4)
        return {v.wide_data(), v.size()};
    scratch.clear();
    v.AppendTo(scratch);
    return scratch;
}

int TAdvLines::LineLength(int i) const {
    if (i < 0 || i >= Count())
        return 0;
    return static_cast<int>(paras_[static_cast<std::size_t>(i)]->Text.size());
}

void TAdvLines::Wrap(TParagraph& p) const {
    p.HighlightedIn = 0;
    p.Attrs.clear();
    p.RowBreaks.clear();
    const int w = owner_ ? owner_->WrapColumn() : 80;
    const TCompactView text = p.Text.View();
    int start = 0;
    const int n = static_cast<int>(text.size());
    while (w >= 1 && n - start > w) {
        start += WrapCut(text.substr(static_cast<std::size_t>(start)), w);
        p.RowBreaks.push_back(start);
    }
    p.RowCount = static_cast<int>(p.RowBreaks.size()) + 1;
}

void TAdvLines::Rewrap(TParagraph& p, int pos, int n, int m) const {
    const int w = owner_ ? owner_->WrapColumn() : 80;
    TLazyVector<int>& breaks = p.RowBreaks;
    if (w < 1 || breaks.empty()) {
        Wrap(p);
        return;
    }
    p.HighlightedIn = 0;
    p.Attrs.clear();
    const int delta = m - n;
    // The row that held pos, and the row before it: a row's cut depends on the W characters after its
    // start, so the edit can move the cut of the previous row, never of one before that.
    const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), pos) - breaks.begin());
    const int r0 = std::max(0, k - 1);
    int start = r0 == 0 ? 0 : breaks[static_cast<std::size_t>(r0 - 1)];
    // A new row that starts after the edit, where an old row started, is followed by the old rows.
    auto old = std::lower_bound(breaks.begin(), breaks.end(), pos + n);
    const TCompactView text = p.Text.View();
    const int len = static_cast<int>(text.size());
    std::vector<int>& fresh = wrapScratch_;
    fresh.clear();
    bool synced = false;
    while (len - start > w) {
        const int cut = start + WrapCut(text.substr(static_cast<std::size_t>(start)), w);
        if (cut >= pos + m) {
            old = std::lower_bound(old, breaks.end(), cut - delta);
            if (old != breaks.end() && *old == cut - delta) {
                synced = true;
                break;
            }
        }
        fresh.push_back(cut);
        start = cut;
    }
    const auto keepFrom = synced ? old : breaks.end();
    const auto oldTail = static_cast<std::size_t>(keepFrom - breaks.begin());
    // breaks = breaks[0, r0) + fresh + (breaks[oldTail, end) + delta)
    breaks.erase(breaks.begin() + r0, breaks.begin() + static_cast<std::ptrdiff_t>(oldTail));
    breaks.insert(breaks.begin() + r0, fresh.data(), fresh.data() + fresh.size());
    if (delta != 0)
        for (auto it = breaks.begin() + r0 + static_cast<std::ptrdiff_t>(fresh.size()); it != breaks.end();
             ++it)
            *it += delta;
    p.RowCount = static_cast<int>(breaks.size()) + 1;
}

void TAdvLines::SetLineText(int i, TCompactString s) {
    const auto idx = static_cast<std::size_t>(i);
    TParagraph& p = *paras_[idx];
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    const int oldRows = p.RowCount;
    const std::int64_t oldSpan = SpanOf(p);
    if (s.size() <= p.Text.capacity() && s.unit() == p.Text.unit())
        p.Text.assign(s); // keeps the line's buffer
    else
        p.Text = std::move(s);
    Wrap(p);
    LineTextChanged(i, oldRows, oldSpan);
}

void TAdvLines::EditLineText(int i, int col, int n, TCompactView s) {
    TParagraph& p = *paras_[static_cast<std::size_t>(i)];
    const int len = static_cast<int>(p.Text.size());
    col = std::clamp(col, 0, len);
    n = std::clamp(n, 0, len - col);
    if (owner_)
        owner_->EnsureLineLength(len - n + static_cast<int>(s.size()));
    const int oldRows = p.RowCount;
    const std::int64_t oldSpan = SpanOf(p);
    p.Text.replace(static_cast<std::size_t>(col), static_cast<std::size_t>(n), s);
    Rewrap(p, col, n, static_cast<int>(s.size()));
    LineTextChanged(i, oldRows, oldSpan);
}

void TAdvLines::LineTextChanged(int i, int oldRows, std::int64_t oldSpan) {
    if (owner_)
        owner_->TextEdited();
    const auto idx = static_cast<std::size_t>(i);
    TParagraph& p = *paras_[idx];
    totalRows_ += p.RowCount - oldRows;
    rowVals_[idx] = p.RowCount;
    spanVals_[idx] = SpanOf(p);
    if (p.RowCount != oldRows)
        rowSums_.Add(i, p.RowCount - oldRows);
    if (spanVals_[idx] != oldSpan)
        charSums_.Add(i, spanVals_[idx] - oldSpan);
    if (owner_)
        owner_->LinesEdited(TLinesEdit::Changed, i, 1);
}

void TAdvLines::GrowCapacity(int needed) {
    while (capacity_ < needed) {
        const int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
        capacity_ += delta;
    }
    if (paras_.capacity() < static_cast<std::size_t>(capacity_)) {
        paras_.reserve(static_cast<std::size_t>(capacity_));
        rowVals_.reserve(static_cast<std::size_t>(capacity_));
        spanVals_.reserve(static_cast<std::size_t>(capacity_));
    }
}

void TAdvLines::InsertParagraphs(int at, TParaList&& lines) {
    if (lines.empty())
        return;
    if (owner_)
        owner_->TextEdited();
    GrowCapacity(Count() + static_cast<int>(lines.size()));
    const auto pos = static_cast<std::size_t>(at);
    const std::size_t n = lines.size();
    // Open a gap in each array once, then fill it.
    paras_.insert(paras_.begin() + at, lines.begin(), lines.end());
    rowVals_.insert(rowVals_.begin() + at, n, 0);
    spanVals_.insert(spanVals_.begin() + at, n, 0);
    int longest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const TParagraph& p = *lines[k];
        rowVals_[pos + k] = p.RowCount;
        spanVals_[pos + k] = SpanOf(p);
        totalRows_ += p.RowCount;
        longest = std::max(longest, static_cast<int>(p.Text.size()));
    }
    lines.clear();
    if (owner_)
        owner_->EnsureLineLength(longest);
    rowSums_.InvalidateFrom(at);
    charSums_.InvalidateFrom(at);
    if (owner_)
        owner_->LinesEdited(TLinesEdit::Inserted, at, static_cast<int>(n));
}

void TAdvLines::EraseParagraphs(int from, int to) {
    if (from >= to)
        return;
    if (owner_)
        owner_->TextEdited();
    // Given back last line first, so that the pool hands them out again in text order: putting the
    // same text back (an undo) finds each line's buffer already large enough.
    for (int i = to - 1; i >= from; --i) {
        totalRows_ -= static_cast<int>(rowVals_[static_cast<std::size_t>(i)]);
        TParagraph* p = paras_[static_cast<std::size_t>(i)];
        if (p->Text.MemoryUse() >= kSpareBytes)
            KeepSpare(std::move(p->Text));
        pool_.Give(p);
    }
    paras_.erase(paras_.begin() + from, paras_.begin() + to);
    rowVals_.erase(rowVals_.begin() + from, rowVals_.begin() + to);
    spanVals_.erase(spanVals_.begin() + from, spanVals_.begin() + to);
    rowSums_.InvalidateFrom(from);
    charSums_.InvalidateFrom(from);
    if (owner_)
        owner_->LinesEdited(TLinesEdit::Deleted, from, to - from);
}

void TAdvLines::EnsureSums() const {
    if (!rowSums_.Valid())
        rowSums_.Rebuild(rowVals_);
    if (!charSums_.Valid())
        charSums_.Rebuild(spanVals_);
}

void TAdvLines::Changed() {
    if (owner_ && owner_->UpdateLockCount() == 0)
        owner_->LinesChanged();
}

void TAdvLines::Put(int i, TCompactView s) {
    CheckIndex(i, Count());
    SetLineText(i, TCompactString(s));
    Changed();
}

int TAdvLines::Insert(int i, TCompactView s) {
    CheckIndex(i, static_cast<long long>(Count()) + 1);
    const int tab = owner_ ? owner_->TabWidth() : 4;
    auto insertOne = [&](int at, TCompactView text) {
        TParaList one;
        one.push_back(pool_.Take());
        one[0]->Text = ExpandTabs(text, tab);
        Wrap(*one[0]);
        InsertParagraphs(at, std::move(one));
        Changed();
    };
    if (s.empty()) {
        insertOne(i, {});
        return i;
    }
    int at = i;
    std::size_t start = 0;
    std::size_t p = 0;
    const std::size_t n = s.size();
    while (p < n) {
        const char32_t c = s[p];
        if (c == '\r' || c == '\n') {
            insertOne(at++, s.substr(start, p - start));
            while (p < n && (s[p] == '\r' || s[p] == '\n'))
                ++p;
            start = p;
        } else if (p + 1 == n) {
            insertOne(at++, s.substr(start));
            ++p;
        } else {
            ++p;
        }
    }
    return i;
}

void TAdvLines::EditLines(int first, int last, const std::function<bool(int, TCompactString&)>& edit) {
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    bool any = false;
    int longest = 0;
    for (int i = first; i <= last; ++i) {
        TParagraph& p = *paras_[static_cast<std::size_t>(i)];
        const int oldRows = p.RowCount;
        const std::int64_t oldSpan = SpanOf(p);
        if (!edit(i, p.Text))
            continue;
        any = true;
        longest = std::max(longest, static_cast<int>(p.Text.size()));
        Wrap(p);
        LineTextChanged(i, oldRows, oldSpan);
    }
    if (!any)
        return;
    if (owner_)
        owner_->EnsureLineLength(longest);
    Changed();
}

void TAdvLines::Delete(int i) {
    CheckIndex(i, Count());
    EraseParagraphs(i, i + 1);
    Changed();
}

void TAdvLines::Clear() {
    spares_.clear();
    if (paras_.empty())
        return;
    if (owner_)
        owner_->TextEdited();
    const int removed = Count();
    paras_.clear();
    paras_.shrink_to_fit();
    pool_.Reset(); // the memory of every line goes back
    rowVals_.clear();
    rowVals_.shrink_to_fit();
    spanVals_.clear();
    spanVals_.shrink_to_fit();
    capacity_ = 0;
    totalRows_ = 0;
    rowSums_.Invalidate();
    charSums_.Invalidate();
    if (owner_)
        owner_->LinesEdited(TLinesEdit::Deleted, 0, removed);
    Changed();
}

TCompactString TAdvLines::Text() const {
    TCompactString r;
    r.reserve(static_cast<std::size_t>(TextLength()));
    for (const auto& p : paras_) {
        r += p->Text.View();
        r += U"\r\n";
    }
    return r;
}

TAdvLines::TParaList TAdvLines::SplitToParagraphs(std::initializer_list<TCompactView> pieces, bool verbatim) {
    // Unless verbatim, the pieces are read as one text that ends at its first NUL character.
    std::vector<TCompactView> parts;
    std::size_t total = 0;
    for (TCompactView piece : pieces) {
        const std::size_t nul = verbatim ? TCompactView::npos : piece.find(U'\0');
        parts.push_back(piece.substr(0, nul));
        total += parts.back().size();
        if (nul != TCompactView::npos)
            break;
    }
    // Room for lines of about 32 characters; counting the breaks first would cost a pass of its own.
    TParaList out;
    out.reserve(total / 32 + 1);
    // A line ends at CR, LF or CR LF; the LF of a CR LF may open the next piece.
    TParagraph* open = nullptr;
    bool afterCr = false;
    auto close = [&] {
        open->Text.Narrow();
        Wrap(*open);
        out.push_back(open);
        open = nullptr;
    };
    for (TCompactView s : parts) {
        const std::size_t n = s.size();
        std::size_t p = 0;
        while (p < n) {
            if (afterCr) {
                afterCr = false;
                if (s[p] == '\n') {
                    ++p;
                    continue;
                }
            }
            const auto e = s.Visit([&](const auto* base, std::size_t len) {
                return static_cast<std::size_t>(FindLineBreak(base + p, base + len) - base);
            });
            if (!open)
                open = pool_.Take();
            open->Text.append(s.substr(p, e - p));
            p = e;
            if (p < n) {
                afterCr = s[p] == '\r';
                ++p;
                close();
            }
        }
    }
    if (open)
        close();
    return out;
}

void TAdvLines::ReplaceAllParagraphs(TParaList&& lines) {
    EraseParagraphs(0, Count());
    InsertParagraphs(0, std::move(lines));
}

void TAdvLines::ReplaceAll(TCompactView text) {
    EraseParagraphs(0, Count());
    spares_.clear();
    // The old lines' paragraphs serve the new ones; a much smaller text lets the rest go.
    const std::size_t newLines = text.size() / 16 + 1; // a generous guess of the new line count
    if (pool_.FreeCount() > 2 * newLines + 4096)
        pool_.Reset();
    InsertParagraphs(0, SplitToParagraphs({text}, false));
}

void TAdvLines::SetTextStr(TCompactView s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    ReplaceAll(ExpandTabs(s, owner_ ? owner_->TabWidth() : 4));
    capacity_ = 0;
    GrowCapacity(Count());
    if (!owner_)
        return;
    owner_->LowerUpdateLock();
    if (owner_->UpdateLockCount() > 0)
        return;
    owner_->TextReset();
}

void TAdvLines::AssignText(TCompactView s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    ReplaceAll(ExpandTabs(s, owner_ ? owner_->TabWidth() : 4));
    if (owner_)
        owner_->LowerUpdateLock();
    Changed();
}

// ---- Files ---------------------------------------------------------------------------------------

std::string TAdvLines::ReadFileBytes(const std::string& fileName) {
    std::string bytes;
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    bool ok = f != nullptr;
    if (f) {
        // Room for the whole file at once when its size is known ahead (not for a pipe or a special
        // file); reading goes on to the real end either way.
        struct stat st {};
        if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        ok = !std::ferror(f);
    }
    const int err = errno;
    if (f)
        std::fclose(f);
    if (!ok)
        throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
    return bytes;
}

void TAdvLines::LoadFromFile(const std::string& fileName) {
    LoadFromBytes(ReadFileBytes(fileName), true);
}

void TAdvLines::LoadFromFileExact(const std::string& fileName) {
    LoadFromBytes(ReadFileBytes(fileName), false);
}

namespace {
// The first byte in [p, end) that is not plain ASCII text: above 127, NUL or CR.
const unsigned char* PlainAsciiEnd(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(v) |
                         _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p < 0x80 && *p != 0 && *p != '\r')
        ++p;
    return p;
}

// The bytes of one line of a file (no line break of the file inside) decoded into text, the way
// textcodec::DecodeFile does it: NUL and CR bytes are kept as raw bytes.
void DecodeLineInto(TCompactString& out, const unsigned char* p, const unsigned char* end) {
    // A very long line gets room to grow, so that typing into it does not move it at once.
    const auto n = static_cast<std::size_t>(end - p);
    out.reserve(n >= (std::size_t{1} << 20) ? n + 65536 : n);
    while (p < end) {
        const unsigned char* q = PlainAsciiEnd(p, end);
        if (q > p) {
            out.append(TCompactView::Latin1(p, static_cast<std::size_t>(q - p)));
            p = q;
            continue;
        }
        if (*p == 0 || *p == '\r') {
            out.push_back(textcodec::RawByte(*p));
            ++p;
            continue;
        }
        char32_t cp = 0;
        p += textcodec::DecodeCodePoint(p, static_cast<std::size_t>(end - p), cp);
        out.push_back(cp);
    }
}
} // namespace

void TAdvLines::LoadFromBytes(std::string_view bytes, bool expandTabs) {
    LoadFile(TCompactString::FromLatin1(bytes), expandTabs);
}

void TAdvLines::LoadFile(TCompactString&& file, bool expandTabs) {
    {
        TUpdateLockScope lock(owner_);
        LoadLocked(std::move(file), expandTabs);
        if (owner_)
            owner_->ClearUndo();
    }
    Changed();
}

void TAdvLines::LoadLocked(TCompactString&& file, bool expandTabs) {
    const std::string_view bytes(reinterpret_cast<const char*>(file.View().narrow_data()), file.size());
    lineEnd_ = textcodec::DetectLineEnd(bytes);
    finalBreak_ = false;
    const std::string_view brk = textcodec::LineEndBytes(lineEnd_);
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
    const int tab = owner_ ? owner_->TabWidth() : 4;
    EraseParagraphs(0, Count());
    pool_.Reset();
    spares_.clear();
    TParaList out;
    out.reserve(bytes.size() / 32 + 1);
    std::size_t longest = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = bytes.find(brk, start);
        const std::size_t stop = hit == std::string_view::npos ? bytes.size() : hit;
        TParagraph* p = pool_.Take();
        DecodeLineInto(p->Text, base + start, base + stop);
        if (expandTabs && p->Text.find(U'\t') != TCompactString::npos)
            p->Text = ExpandTabs(p->Text, tab);
        Wrap(*p);
        out.push_back(p);
        longest = std::max(longest, p->Text.size());
        if (hit == std::string_view::npos)
            break;
        start = hit + brk.size();
        if (start == bytes.size()) {
            finalBreak_ = true;
            break;
        }
    }
    capacity_ = 0;
    GrowCapacity(static_cast<int>(out.size()));
    ReplaceAllParagraphs(std::move(out));
    // The file's buffer serves the pieces of a very long line when it is split.
    if (longest >= kSpareBytes)
        KeepSpare(std::move(file));
}

void TAdvLines::KeepSpare(TCompactString&& text) {
    spares_.push_back(std::move(text));
    std::sort(spares_.begin(), spares_.end(),
              [](const TCompactString& a, const TCompactString& b) { return a.MemoryUse() > b.MemoryUse(); });
    if (spares_.size() > 2)
        spares_.resize(2);
}

TCompactString TAdvLines::TakeSpare(std::size_t n, int unit) {
    const std::size_t bytes = n * static_cast<std::size_t>(unit);
    // The smallest spare that holds the text.
    for (std::size_t i = spares_.size(); i-- > 0;) {
        if (spares_[i].MemoryUse() >= bytes) {
            TCompactString s = std::move(spares_[i]);
            spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
            s.ClearAs(unit);
            return s;
        }
    }
    return {};
}

void TAdvLines::SetLines(std::vector<TCompactString> lines) {
    {
        TUpdateLockScope lock(owner_);
        EraseParagraphs(0, Count());
        pool_.Reset();
        spares_.clear();
        TParaList out;
        out.reserve(lines.size());
        for (TCompactString& line : lines) {
            TParagraph* p = pool_.Take();
            p->Text = std::move(line);
            p->Text.Narrow();
            // A CR or LF inside a line would be a line break of the whole text: it is kept as the
            // raw byte it stands for, which saves back as the same byte.
            for (char32_t brk : {U'\r', U'\n'})
                for (std::size_t at = p->Text.find(brk); at != TCompactString::npos;
                     at = p->Text.find(brk, at + 1))
                    p->Text.Set(at, textcodec::RawByte(static_cast<unsigned char>(brk)));
            Wrap(*p);
            out.push_back(p);
        }
        capacity_ = 0;
        GrowCapacity(static_cast<int>(out.size()));
        ReplaceAllParagraphs(std::move(out));
        if (owner_)
            owner_->ClearUndo();
    }
    Changed();
}

std::string TAdvLines::SaveToBytes() const {
    const std::string_view brk = textcodec::LineEndBytes(lineEnd_);
    std::string out;
    out.reserve(static_cast<std::size_t>(TextLength()));
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        paras_[static_cast<std::size_t>(i)]->Text.View().Visit([&](const auto* p, std::size_t len) {
            for (std::size_t k = 0; k < len; ++k) {
                if (p[k] < 0x80)
                    out.push_back(static_cast<char>(p[k]));
                else
                    textcodec::AppendUtf8(out, p[k]);
            }
        });
        if (i + 1 < n || finalBreak_)
            out.append(brk);
    }
    return out;
}

void TAdvLines::SaveToFile(const std::string& fileName) const {
    const std::string data = SaveToBytes();
    std::ofstream f(fileName, std::ios::binary | std::ios::trunc);
    if (f)
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (f)
        f.close();
    if (!f) {
        const int err = errno;
        throw EFileError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
    }
}

// ---- Whole-text edits ----------------------------------------------------------------------------

void TAdvLines::ReplaceText(TTextPos pos, TTextPos deleteLen, TCompactView insert, bool verbatim) {
    EnsureSums();
    const TTextPos total = TextLength();
    pos = std::clamp<TTextPos>(pos, 0, total);
    deleteLen = std::clamp<TTextPos>(deleteLen, 0, total - pos);
    TCompactString expanded;
    TCompactView ins = insert;
    if (!verbatim) {
        // The whole text ends at a NUL character: the inserted text ends there.
        ins = ins.substr(0, ins.find(U'\0'));
        if (ins.find(U'\t') != TCompactView::npos) {
            expanded = ExpandTabs(ins, owner_ ? owner_->TabWidth() : 4);
            ins = expanded;
        }
    }

    const TTextPos endPos = pos + deleteLen;
    const int a = std::min(LineAtOffset(pos), Count());
    // Within one line and without line breaks to put in: the line is edited in place.
    if (a < Count() && !HasLineBreak(ins)) {
        const TTextPos col = pos - LineOffset(a);
        if (col + deleteLen <= LineLength(a)) {
            if (deleteLen == 0 && ins.empty())
                return;
            EditLineLocked(a, static_cast<int>(col), static_cast<int>(deleteLen), ins);
            Changed();
            return;
        }
    }

    // A cut from inside one line to inside a later one, with nothing to put in that breaks lines:
    // the first line takes the rest of the last one, the lines after it go (a join of two lines).
    if (a < Count() && !HasLineBreak(ins)) {
        const TTextPos colA = pos - LineOffset(a);
        const int last = LineAtOffset(endPos);
        if (colA <= LineLength(a) && last < Count()) {
            const TTextPos colB = endPos - LineOffset(last);
            if (colB <= LineLength(last)) {
                // The rest of the last line is read where it is (it is not the line being edited).
                TCompactString joined;
                TCompactView put = LineView(last).substr(static_cast<std::size_t>(colB));
                if (!ins.empty()) {
                    joined.reserve(ins.size() + put.size());
                    joined.append(ins);
                    joined.append(put);
                    put = joined;
                }
                {
                    TUpdateLockScope lock(owner_);
                    EditLineText(a, static_cast<int>(colA), LineLength(a) - static_cast<int>(colA), put);
                    EraseParagraphs(a + 1, last + 1);
                }
                Changed();
                return;
            }
        }
    }

    // The lines touched: from the line holding pos to the line holding the end of the cut. Lines
    // strictly between them go entirely, so only the two ends are copied.
    int b = std::max(a, std::min(LineAtOffset(endPos) + 1, Count()));
    // The new text of lines a..b-1 is head + ins + tail; the inserted text is read where it is.
    TCompactString head, tail;
    if (a < Count()) {
        const TCompactString& first = paras_[static_cast<std::size_t>(a)]->Text;
        const auto cut = static_cast<std::size_t>(pos - LineOffset(a));
        head.assign(first.View().substr(0, std::min(cut, first.size())));
        if (cut > first.size())
            head += cut == first.size() + 1 ? TCompactView(U"\r") : TCompactView(U"\r\n");
    }
    if (b > a) {
        const TCompactString& last = paras_[static_cast<std::size_t>(b - 1)]->Text;
        const auto cut = static_cast<std::size_t>(std::max<TTextPos>(endPos - LineOffset(b - 1), 0));
        if (cut < last.size())
            tail.assign(last.View().substr(cut));
        if (cut < last.size() + 2)
            tail.append(TCompactView(U"\r\n").substr(cut > last.size() ? cut - last.size() : 0));
    }
    // When the edited piece no longer ends with a line break, the next line joins it.
    const TCompactView lastPiece = !tail.empty() ? tail.View() : !ins.empty() ? ins : head.View();
    if (!lastPiece.empty() && lastPiece.back() != '\r' && lastPiece.back() != '\n' && b < Count()) {
        tail += paras_[static_cast<std::size_t>(b)]->Text.View();
        tail += U"\r\n";
        ++b;
    }
    TParaList lines = SplitToParagraphs({head, ins, tail}, true);

    if (owner_)
        owner_->RaiseUpdateLock();
    const int oldCount = b - a;
    const int common = std::min(oldCount, static_cast<int>(lines.size()));
    for (int k = 0; k < common; ++k) {
        TParagraph* fresh = lines[static_cast<std::size_t>(k)];
        if (!(paras_[static_cast<std::size_t>(a + k)]->Text == fresh->Text.View()))
            SetLineText(a + k, std::move(fresh->Text));
        pool_.Give(fresh);
    }
    if (oldCount > common)
        EraseParagraphs(a + common, b);
    else if (static_cast<int>(lines.size()) > common) {
        lines.erase(lines.begin(), lines.begin() + common);
        InsertParagraphs(a + common, std::move(lines));
    }
    if (owner_)
        owner_->LowerUpdateLock();
    Changed();
}

// ---- Rows ----------------------------------------------------------------------------------------

int TAdvLines::FirstRow(int line) const {
    EnsureSums();
    return static_cast<int>(rowSums_.Prefix(std::clamp(line, 0, Count())));
}

TRowLine TAdvLines::RowToLine(int row) const {
    if (row < 0 || row >= totalRows_)
        return {};
    if (totalRows_ == Count())
        return {row, 0};
    EnsureSums();
    const int line = rowSums_.Find(row);
    if (line < 0 || line >= Count())
        return {};
    return {line, row - static_cast<int>(rowSums_.Prefix(line))};
}

TCompactView TAdvLines::RowView(int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        return {};
    return paras_[static_cast<std::size_t>(rl.Line)]->Row(rl.Piece);
}

TCompactString TAdvLines::GetRow(int row) const {
    return RowView(row);
}

int TAdvLines::RowLength(int row) const {
    return static_cast<int>(RowView(row).size());
}

void TAdvLines::PutRow(int row, TCompactView s) {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    const TParagraph& p = *paras_[static_cast<std::size_t>(rl.Line)];
    const int rowStart = p.RowStart(rl.Piece);
    const TCompactView old = p.Row(rl.Piece);
    // Only the part of the row that differs is replaced, so that the line is re-wrapped from there.
    std::size_t front = 0;
    const std::size_t most = std::min(old.size(), s.size());
    while (front < most && old[front] == s[front])
        ++front;
    std::size_t back = 0;
    while (back < most - front && old[old.size() - 1 - back] == s[s.size() - 1 - back])
        ++back;
    if (front == old.size() && front == s.size()) {
        Changed();
        return;
    }
    EnsureSums();
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    EditLineText(rl.Line, rowStart + static_cast<int>(front), static_cast<int>(old.size() - front - back),
                 s.substr(front, s.size() - front - back));
    Changed();
}

TAdvLines::TRowInfo TAdvLines::GetRowLine(int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    const TParagraph& p = *paras_[static_cast<std::size_t>(rl.Line)];
    return {rl.Line, p.Text, p.RowStart(rl.Piece)};
}

TLineCol TAdvLines::RowColToLineCol(int col, int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    return {rl.Line, paras_[static_cast<std::size_t>(rl.Line)]->RowStart(rl.Piece) + col};
}

TCellPos TAdvLines::LineColToRowCol(int line, int col) const {
    if (line < 0)
        return {col, 0};
    if (line >= Count())
        return {col, totalRows_};
    const TParagraph& p = *paras_[static_cast<std::size_t>(line)];
    // The first row whose end is at or after col (a column at a row's end stays on that row).
    const auto it = std::lower_bound(p.RowBreaks.begin(), p.RowBreaks.end(), col);
    const int piece = static_cast<int>(it - p.RowBreaks.begin());
    return {col - p.RowStart(piece), FirstRow(line) + piece};
}

TTextPos TAdvLines::LineOffset(int line) const {
    EnsureSums();
    return charSums_.Prefix(std::clamp(line, 0, Count()));
}

int TAdvLines::LineAtOffset(TTextPos pos) const {
    EnsureSums();
    if (pos < 0)
        return 0;
    return std::min(charSums_.Find(pos), Count());
}

void TAdvLines::PutLocked(int i, TCompactView s) {
    TUpdateLockScope lock(owner_);
    Put(i, s);
}

void TAdvLines::PutRowLocked(int row, TCompactView s) {
    TUpdateLockScope lock(owner_);
    PutRow(row, s);
}

void TAdvLines::EditLineLocked(int i, int col, int n, TCompactView s) {
    CheckIndex(i, Count());
    TUpdateLockScope lock(owner_);
    EnsureSums();
    EditLineText(i, col, n, s);
    Changed();
}

void TAdvLines::SplitLineLocked(int i, int col, int indent) {
    CheckIndex(i, Count());
    TUpdateLockScope lock(owner_);
    TParagraph& p = *paras_[static_cast<std::size_t>(i)];
    col = std::clamp(col, 0, static_cast<int>(p.Text.size()));
    TParaList one;
    one.push_back(pool_.Take());
    TCompactString& rest = one[0]->Text;
    const std::size_t restSize =
        static_cast<std::size_t>(std::max(indent, 0)) + p.Text.size() - static_cast<std::size_t>(col);
    if (restSize * static_cast<std::size_t>(p.Text.unit()) >= kSpareBytes)
        rest = TakeSpare(restSize, p.Text.unit());
    rest.reserve(restSize);
    rest.append(static_cast<std::size_t>(std::max(indent, 0)), U' ');
    rest.append(p.Text.View().substr(static_cast<std::size_t>(col)));
    Wrap(*one[0]);
    EnsureSums();
    EditLineText(i, col, static_cast<int>(p.Text.size()) - col, {});
    InsertParagraphs(i + 1, std::move(one));
    Changed();
}

void TAdvLines::MarkAllForHighlight() {
    if (++highlightRound_ == 0)
        highlightRound_ = 1;
}

std::size_t TAdvLines::MemoryUse() const {
    std::size_t bytes = paras_.capacity() * sizeof(TParagraph*) +
                        (rowVals_.capacity() + spanVals_.capacity()) * sizeof(std::int64_t);
    for (const TCompactString& s : spares_)
        bytes += s.MemoryUse();
    for (const auto* p : paras_)
        bytes += sizeof(TParagraph) + p->Text.MemoryUse() + p->RowBreaks.capacity() * sizeof(int) +
                 p->Attrs.capacity();
    return bytes;
}

// ---- Invariants ----------------------------------------------------------------------------------

bool TAdvLines::CheckConsistency() const {
    bool ok = true;
    const std::size_t n = paras_.size();
    ok &= SCRIVEL_SOFT_CHECK(rowVals_.size() == n && spanVals_.size() == n,
                             "line store: per-line row counts and spans cover every line");
    if (!ok)
        return false;
    std::int64_t rows = 0;
    std::int64_t spans = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TParagraph* p = paras_[i];
        if (!SCRIVEL_SOFT_CHECK(p != nullptr, "line store: every line has its record"))
            return false;
        const int len = static_cast<int>(p->Text.size());
        bool rising = true;
        int prev = 0;
        for (const int b : p->RowBreaks) {
            rising = rising && b > prev && b < len;
            prev = b;
        }
        ok &= SCRIVEL_SOFT_CHECK(rising, "line store: row breaks rise inside the line");
        ok &= SCRIVEL_SOFT_CHECK(p->RowCount == static_cast<int>(p->RowBreaks.size()) + 1,
                                 "line store: row count = row breaks + 1");
        ok &= SCRIVEL_SOFT_CHECK(rowVals_[i] == p->RowCount, "line store: cached row count of a line");
        ok &= SCRIVEL_SOFT_CHECK(spanVals_[i] == SpanOf(*p), "line store: cached span of a line");
        if (!ok)
            return false;
        rows += p->RowCount;
        spans += SpanOf(*p);
    }
    ok &= SCRIVEL_SOFT_CHECK(totalRows_ == rows, "line store: total rows = sum of the lines' rows");
    ok &= SCRIVEL_SOFT_CHECK(highlightRound_ != 0, "line store: highlighting round is never 0");
    if (!ok)
        return false;
    // The prefix sums, brought up to date the way every lookup does it, against a running recount.
    EnsureSums();
    std::int64_t rowPrefix = 0;
    std::int64_t spanPrefix = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        const int k = static_cast<int>(i);
        if (!SCRIVEL_SOFT_CHECK(rowSums_.Prefix(k) == rowPrefix && charSums_.Prefix(k) == spanPrefix,
                                "line store: prefix sums of rows and spans"))
            return false;
        if (i < n) {
            rowPrefix += rowVals_[i];
            spanPrefix += spanVals_[i];
        }
    }
    return SCRIVEL_SOFT_CHECK(spanPrefix == spans && LineOffset(Count()) == spans,
                              "line store: text length = sum of the spans");
}
