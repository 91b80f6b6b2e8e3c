/*
 * Keeps an ordered vector of text lines, and every method that changes it calls Mudou once at the
 * end, so OnChange runs once after each edit. SetText splits the text and goes through Assign.
 * SetStrings and Delete check the index by calling operator[] before they touch the vector. The
 * Name=Value helpers all find their line through IndexOfName. Values reads the line, and SetValues
 * routes to SetStrings, Add or Delete, so each of these fires OnChange in its turn.
 */
#include "posprinter/PerifStringList.h"

#include <stdexcept>

#include "platform/Bytes.h"

namespace perif {

namespace {

// Comparing sizes first returns early on a length mismatch, before either string is lowered.
bool IguaisSemCaixa(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

}  // namespace

const std::string& TPerifStringList::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return linhas_[static_cast<size_t>(index)];
}

// The bounds check comes from operator[], so a bad index throws before the line is replaced and
// before OnChange runs.
void TPerifStringList::SetStrings(int index, std::string linha) {
    (void)operator[](index);
    linhas_[static_cast<size_t>(index)] = std::move(linha);
    Mudou();
}

int TPerifStringList::Add(std::string linha) {
    linhas_.push_back(std::move(linha));
    Mudou();
    return Count() - 1;
}

void TPerifStringList::Insert(int index, std::string linha) {
    // Unlike operator[], Count itself is accepted here: Insert(Count(), x) appends.
    if (index < 0 || index > Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    linhas_.insert(linhas_.begin() + index, std::move(linha));
    Mudou();
}

// The erase shifts every later line down by one, so an index saved earlier for a later line goes
// stale.
void TPerifStringList::Delete(int index) {
    (void)operator[](index);
    linhas_.erase(linhas_.begin() + index);
    Mudou();
}

void TPerifStringList::Clear() {
    linhas_.clear();
    Mudou();
}

void TPerifStringList::Assign(std::vector<std::string> linhas) {
    linhas_ = std::move(linhas);
    Mudou();
}

void TPerifStringList::AddStrings(const TPerifStringList& outra) {
    linhas_.insert(linhas_.end(), outra.linhas_.begin(), outra.linhas_.end());
    Mudou();
}

int TPerifStringList::IndexOf(std::string_view linha) const {
    for (int i = 0; i < Count(); ++i) {
        if (IguaisSemCaixa(linhas_[static_cast<size_t>(i)], linha)) return i;
    }
    return -1;
}

std::string TPerifStringList::Text() const {
    std::string r;
    for (const auto& l : linhas_) {
        r += l;
        r += "\r\n";
    }
    return r;
}

// For example, "a\r\nb\n\nc\r" becomes "a", "b", "" and "c". CR LF is skipped as one break, the
// lone LF before "c" yields the empty line, and the final CR ends the loop. Empty text still calls
// Assign and fires OnChange.
void TPerifStringList::SetText(std::string_view texto) {
    std::vector<std::string> linhas;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = i;
        while (fim < texto.size() && texto[fim] != '\r' && texto[fim] != '\n') ++fim;
        linhas.emplace_back(texto.substr(i, fim - i));
        if (fim < texto.size() && texto[fim] == '\r') {
            ++fim;
            if (fim < texto.size() && texto[fim] == '\n') ++fim;
        } else if (fim < texto.size()) {
            ++fim;
        }
        i = fim;
    }
    Assign(std::move(linhas));
}

int TPerifStringList::IndexOfName(std::string_view nome) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& l = linhas_[static_cast<size_t>(i)];
        // The name is the text before the first '='. A line without '=' never matches, even when
        // the whole line equals the name.
        const size_t igual = l.find('=');
        if (igual != std::string::npos && IguaisSemCaixa(std::string_view(l).substr(0, igual), nome)) return i;
    }
    return -1;
}

std::string TPerifStringList::Values(std::string_view nome) const {
    const int i = IndexOfName(nome);
    if (i < 0) return {};
    const std::string& l = linhas_[static_cast<size_t>(i)];
    // Everything after the first '=' is returned, so for the line "a=b=c" the value of "a" is
    // "b=c".
    return l.substr(l.find('=') + 1);
}

void TPerifStringList::SetValues(std::string_view nome, std::string valor) {
    const int i = IndexOfName(nome);
    if (valor.empty()) {
        // An empty value removes the line, as a Name=Value list does.
        if (i >= 0) Delete(i);
        return;
    }
    // The name is written as passed, so its case replaces the case of the old line's name.
    std::string linha = std::string(nome) + "=" + valor;
    if (i >= 0) {
        SetStrings(i, std::move(linha));
    } else {
        Add(std::move(linha));
    }
}

// An empty OnChange is skipped, so a list with no listener can be edited freely.
void TPerifStringList::Mudou() {
    if (OnChange) OnChange();
}

}  // namespace perif
