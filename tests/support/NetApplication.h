#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// In place of the program's application object: its last net only records what reaches it. An
// error that unwinds out of Qt's delivery lands here; with every entry point guarded, none does.
template <class Base> class NetApplication final : public Base {
public:
    using Base::Base;
    static QStringList& Escaped() {
        static QStringList errors;
        return errors;
    }
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception& e) {
            Escaped() << QString::fromUtf8(e.what());
        } catch (...) {
            Escaped() << QStringLiteral("(not a std::exception)");
        }
        return false;
    }
};
