// Hook ports: receipt printers reached only through a library of their maker. A port named
// "DLL[:brand]" is not opened by the device itself; the device calls its four Hook* events, which the
// printer component routes to a hook object chosen by brand when it is activated.
//
// Writing a hook class: derive from TPerifPosPrinterHook, give it the two class functions
// `static std::string Brand()` (upper case) and `static bool CanInitilize()`, override the five
// operations, and register it with RegistrarHook<T>() before a component is activated. The hooks of
// the makers' libraries are in PerifHookBiblioteca.h and are registered from the start.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/Bytes.h"
#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

class TPerifPosPrinterHook {
public:
    TPerifPosPrinterHook() = default;
    // Freeing a hook shuts it down: it closes the printer and releases its library.
    virtual ~TPerifPosPrinterHook() = default;
    TPerifPosPrinterHook(const TPerifPosPrinterHook&) = delete;
    TPerifPosPrinterHook& operator=(const TPerifPosPrinterHook&) = delete;

    static std::string Brand() { return "NONE"; }
    // Whether the hook can work on this machine (its library is present).
    static bool CanInitilize() { return false; }

    // Prepares the hook (loads its library); after it the printer can be opened.
    virtual void Init() = 0;
    // `APort` is the device's port name, such as "DLL:ELGIN".
    virtual void Open(const std::string& APort) = 0;
    virtual void Close() = 0;
    virtual void WriteData(const ByteString& AData) = 0;
    // Up to `NumBytes` bytes, waiting at most `ATimeOut` milliseconds.
    virtual ByteString ReadData(int NumBytes, int ATimeOut) = 0;

    // The command set the hook's printers speak, an ordinal of TPerifPosPrinterModelo.
    int fpPosPrinterModel = ppEscPosEpson;
};

// A registered hook class: what is asked of the class without an object of it.
struct TPerifPosPrinterHookClass {
    std::type_index Tipo;
    std::string (*Brand)();
    bool (*CanInitilize)();
    std::unique_ptr<TPerifPosPrinterHook> (*Create)();
};

template <class T>
TPerifPosPrinterHookClass ClasseHook() {
    return {typeid(T), &T::Brand, &T::CanInitilize,
            +[]() -> std::unique_ptr<TPerifPosPrinterHook> { return std::make_unique<T>(); }};
}

// The registered classes in registration order: TElginUSBPrinter, TEpsonUSBPrinter, then any class
// registered later. Not safe to change while a component is being activated on another thread.
const std::vector<TPerifPosPrinterHookClass>& HooksRegistrados();
// Appends the class unless it is registered already.
void RegistrarHook(const TPerifPosPrinterHookClass& AClasse);
template <class T>
void RegistrarHook() {
    RegistrarHook(ClasseHook<T>());
}
// The brand of the registered class of `AHook`; "NONE" for an object of a class never registered.
std::string BrandDoHook(const TPerifPosPrinterHook& AHook);

}  // namespace perif
