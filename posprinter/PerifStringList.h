// A small ordered list of text lines with a change notification: the printer component's line buffer,
// the generators' unsupported-tag list and their Name=Value information list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace perif {

class TPerifStringList {
public:
    int Count() const { return static_cast<int>(linhas_.size()); }
    bool Vazia() const { return linhas_.empty(); }

    // 0-based access; an index outside the list raises std::out_of_range "List index out of bounds (N)".
    const std::string& operator[](int index) const;
    void SetStrings(int index, std::string linha);

    // Each of these changes the list and then runs `OnChange` once.
    int Add(std::string linha);
    void Insert(int index, std::string linha);
    void Delete(int index);
    void Clear();
    void Assign(std::vector<std::string> linhas);
    void AddStrings(const TPerifStringList& outra);

    // Index of the first line equal to `linha`, letters A-Z compared without case; -1 when absent.
    int IndexOf(std::string_view linha) const;

    // Every line followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, CR or LF; a final line break adds no empty line.
    void SetText(std::string_view texto);

    // Name=Value lines: names compared without case. `SetValues` replaces the first line of that name
    // or appends one.
    std::string Values(std::string_view nome) const;
    void SetValues(std::string_view nome, std::string valor);
    int IndexOfName(std::string_view nome) const;

    const std::vector<std::string>& Linhas() const { return linhas_; }

    std::function<void()> OnChange;

private:
    void Mudou();
    std::vector<std::string> linhas_;
};

}  // namespace perif
