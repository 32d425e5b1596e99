#include "AdvLines.h"

#include "AEFuncs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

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
    if (p->Text.capacity() > 256)
        std::string().swap(p->Text);
    else
        p->Text.clear();
    if (p->Attrs.capacity() > 0)
        TLineAttrs().swap(p->Attrs);
    p->RowBreaks.clear();
    p->RowCount = 1;
    p->NeedsHighlight = true;
    return p;
}

TParagraph* TParagraphPool::TakeRaw() {
    if (free_.empty()) {
        // Blocks grow with the store, so that a large text takes few of them.
        const std::size_t n = std::clamp<std::size_t>(made_ / 2, 64, 65536);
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
} // namespace

TAdvLines::TAdvLines(IAdvLinesOwner* owner) : owner_(owner) {}

void TAdvLines::CheckIndex(long long i, long long limit) const {
    if (i < 0 || i >= limit)
        throw EListError(i);
}

std::string TAdvLines::Get(int i) const {
    if (i < 0 || i >= Count())
        return {};
    return paras_[static_cast<std::size_t>(i)]->Text;
}

const std::string& TAdvLines::LineRef(int i) const {
    return paras_.at(static_cast<std::size_t>(i))->Text;
}

int TAdvLines::LineLength(int i) const {
    if (i < 0 || i >= Count())
        return 0;
    return static_cast<int>(paras_[static_cast<std::size_t>(i)]->Text.size());
}

void TAdvLines::Wrap(TParagraph& p) const {
    p.NeedsHighlight = true;
    p.Attrs.clear();
    p.RowBreaks.clear();
    const int w = owner_ ? owner_->WrapColumn() : 80;
    const std::string_view text(p.Text);
    int start = 0;
    const int n = static_cast<int>(text.size());
    while (w >= 1 && n - start > w) {
        start += WrapCut(text.substr(static_cast<std::size_t>(start)), w);
        p.RowBreaks.push_back(start);
    }
    p.RowCount = static_cast<int>(p.RowBreaks.size()) + 1;
}

void TAdvLines::SetLineText(int i, std::string s) {
    const auto idx = static_cast<std::size_t>(i);
    TParagraph& p = *paras_[idx];
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    const int oldRows = p.RowCount;
    const std::int64_t oldSpan = SpanOf(p);
    if (s.size() <= p.Text.capacity())
        p.Text.assign(s); // keeps the line's buffer
    else
        p.Text = std::move(s);
    LineTextChanged(i, oldRows, oldSpan);
}

void TAdvLines::LineTextChanged(int i, int oldRows, std::int64_t oldSpan) {
    const auto idx = static_cast<std::size_t>(i);
    TParagraph& p = *paras_[idx];
    Wrap(p);
    totalRows_ += p.RowCount - oldRows;
    rowVals_[idx] = p.RowCount;
    spanVals_[idx] = SpanOf(p);
    if (p.RowCount != oldRows)
        rowSums_.Add(i, p.RowCount - oldRows);
    if (spanVals_[idx] != oldSpan)
        charSums_.Add(i, spanVals_[idx] - oldSpan);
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
}

void TAdvLines::EraseParagraphs(int from, int to) {
    if (from >= to)
        return;
    // Given back last line first, so that the pool hands them out again in text order: putting the
    // same text back (an undo) finds each line's buffer already large enough.
    for (int i = to - 1; i >= from; --i) {
        totalRows_ -= static_cast<int>(rowVals_[static_cast<std::size_t>(i)]);
        pool_.Give(paras_[static_cast<std::size_t>(i)]);
    }
    paras_.erase(paras_.begin() + from, paras_.begin() + to);
    rowVals_.erase(rowVals_.begin() + from, rowVals_.begin() + to);
    spanVals_.erase(spanVals_.begin() + from, spanVals_.begin() + to);
    rowSums_.InvalidateFrom(from);
    charSums_.InvalidateFrom(from);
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

void TAdvLines::Put(int i, std::string_view s) {
    CheckIndex(i, Count());
    SetLineText(i, std::string(s));
    Changed();
}

int TAdvLines::Insert(int i, std::string_view s) {
    CheckIndex(i, static_cast<long long>(Count()) + 1);
    const int tab = owner_ ? owner_->TabWidth() : 4;
    auto insertOne = [&](int at, std::string_view text) {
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
        const char c = s[p];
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

void TAdvLines::EditLines(int first, int last, const std::function<bool(int, std::string&)>& edit) {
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
    if (paras_.empty())
        return;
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
    Changed();
}

std::string TAdvLines::Text() const {
    std::string r;
    r.reserve(static_cast<std::size_t>(TextLength()));
    for (const auto& p : paras_) {
        r += p->Text;
        r += "\r\n";
    }
    return r;
}

TAdvLines::TParaList TAdvLines::SplitToParagraphs(std::initializer_list<std::string_view> pieces) {
    // The pieces are read as one text, which ends at its first NUL character.
    std::vector<std::string_view> parts;
    std::size_t total = 0;
    for (std::string_view piece : pieces) {
        const std::size_t nul = piece.find('\0');
        parts.push_back(piece.substr(0, nul));
        total += parts.back().size();
        if (nul != std::string_view::npos)
            break;
    }
    // Room for lines of about 32 characters; counting the breaks first would cost a pass of its own.
    TParaList out;
    out.reserve(total / 32 + 1);
    // A line ends at CR, LF or CR LF; the LF of a CR LF may open the next piece.
    TParagraph* open = nullptr;
    bool afterCr = false;
    auto close = [&] {
        Wrap(*open);
        out.push_back(open);
        open = nullptr;
    };
    for (std::string_view s : parts) {
        const char* const base = s.data();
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
            const auto e = static_cast<std::size_t>(FindLineBreak(base + p, base + n) - base);
            if (!open)
                open = pool_.Take();
            open->Text.append(base + p, e - p);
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

void TAdvLines::ReplaceAll(const std::string& text) {
    EraseParagraphs(0, Count());
    // The old lines' paragraphs serve the new ones; a much smaller text lets the rest go.
    const std::size_t newLines = text.size() / 16 + 1; // a generous guess of the new line count
    if (pool_.FreeCount() > 2 * newLines + 4096)
        pool_.Reset();
    InsertParagraphs(0, SplitToParagraphs({text}));
}

void TAdvLines::SetTextStr(std::string_view s) {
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

void TAdvLines::AssignText(std::string_view s) {
    if (owner_)
        owner_->RaiseUpdateLock();
    ReplaceAll(ExpandTabs(s, owner_ ? owner_->TabWidth() : 4));
    if (owner_)
        owner_->LowerUpdateLock();
    Changed();
}

void TAdvLines::LoadFromFile(const std::string& fileName) {
    if (owner_)
        owner_->RaiseUpdateLock();
    std::string data;
    {
        std::ifstream in(fileName, std::ios::binary);
        bool ok = static_cast<bool>(in);
        if (ok) {
            std::ostringstream ss;
            ss << in.rdbuf();
            ok = !in.bad();
            data = std::move(ss).str();
        }
        if (!ok) {
            const int err = errno;
            if (owner_)
                owner_->LowerUpdateLock();
            throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
        }
    }
    SetTextStr(data);
    if (owner_) {
        owner_->ClearUndo();
        owner_->LowerUpdateLock();
    }
    Changed();
}

void TAdvLines::ReplaceText(TTextPos pos, TTextPos deleteLen, std::string_view insert) {
    EnsureSums();
    const TTextPos total = TextLength();
    pos = std::clamp<TTextPos>(pos, 0, total);
    deleteLen = std::clamp<TTextPos>(deleteLen, 0, total - pos);
    // The whole text ends at a NUL character: the inserted text ends there.
    const std::size_t nul = insert.find('\0');
    if (nul != std::string_view::npos)
        insert = insert.substr(0, nul);
    std::string expanded;
    std::string_view ins = insert;
    if (insert.find('\t') != std::string_view::npos) {
        expanded = ExpandTabs(insert, owner_ ? owner_->TabWidth() : 4);
        ins = expanded;
    }

    // The lines touched: from the line holding pos to the line holding the end of the cut. Lines
    // strictly between them go entirely, so only the two ends are copied.
    const TTextPos endPos = pos + deleteLen;
    const int a = std::min(LineAtOffset(pos), Count());
    int b = std::max(a, std::min(LineAtOffset(endPos) + 1, Count()));
    // The new text of lines a..b-1 is head + ins + tail; the inserted text is read where it is.
    std::string head, tail;
    if (a < Count()) {
        const std::string& first = paras_[static_cast<std::size_t>(a)]->Text;
        const auto cut = static_cast<std::size_t>(pos - LineOffset(a));
        head.assign(first, 0, std::min(cut, first.size()));
        if (cut > first.size())
            head += cut == first.size() + 1 ? "\r" : "\r\n";
    }
    if (b > a) {
        const std::string& last = paras_[static_cast<std::size_t>(b - 1)]->Text;
        const auto cut = static_cast<std::size_t>(std::max<TTextPos>(endPos - LineOffset(b - 1), 0));
        if (cut < last.size())
            tail.assign(last, cut);
        if (cut < last.size() + 2)
            tail.append(std::string_view("\r\n").substr(cut > last.size() ? cut - last.size() : 0));
    }
    // When the edited piece no longer ends with a line break, the next line joins it.
    const std::string_view lastPiece = !tail.empty()  ? std::string_view(tail)
                                       : !ins.empty() ? ins
                                                      : std::string_view(head);
    if (!lastPiece.empty() && lastPiece.back() != '\r' && lastPiece.back() != '\n' && b < Count()) {
        tail += paras_[static_cast<std::size_t>(b)]->Text;
        tail += "\r\n";
        ++b;
    }
    TParaList lines = SplitToParagraphs({head, ins, tail});

    if (owner_)
        owner_->RaiseUpdateLock();
    const int oldCount = b - a;
    const int common = std::min(oldCount, static_cast<int>(lines.size()));
    for (int k = 0; k < common; ++k) {
        TParagraph* fresh = lines[static_cast<std::size_t>(k)];
        if (paras_[static_cast<std::size_t>(a + k)]->Text != fresh->Text)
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

std::string_view TAdvLines::RowView(int row) const {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        return {};
    return paras_[static_cast<std::size_t>(rl.Line)]->Row(rl.Piece);
}

std::string TAdvLines::GetRow(int row) const {
    return std::string(RowView(row));
}

int TAdvLines::RowLength(int row) const {
    return static_cast<int>(RowView(row).size());
}

void TAdvLines::PutRow(int row, std::string_view s) {
    const TRowLine rl = RowToLine(row);
    if (rl.Line < 0)
        throw EListError(row);
    const TParagraph& p = *paras_[static_cast<std::size_t>(rl.Line)];
    if (owner_)
        owner_->EnsureLineLength(static_cast<int>(s.size()));
    std::string text = p.Text;
    text.replace(static_cast<std::size_t>(p.RowStart(rl.Piece)),
                 static_cast<std::size_t>(p.RowLength(rl.Piece)), s);
    EnsureSums();
    SetLineText(rl.Line, std::move(text));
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

namespace {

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

void TAdvLines::PutLocked(int i, std::string_view s) {
    TUpdateLockScope lock(owner_);
    Put(i, s);
}

void TAdvLines::PutRowLocked(int row, std::string_view s) {
    TUpdateLockScope lock(owner_);
    PutRow(row, s);
}

void TAdvLines::MarkAllForHighlight() {
    for (auto& p : paras_)
        p->NeedsHighlight = true;
}
