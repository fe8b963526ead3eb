// What the window says to a screen reader without moving its focus, as a reader would hear it.
#pragma once

#include "FaultsFixture.h"
#include "ui/access/Announcer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace novenar::testing {

// Each notification the window's announcer says while it lives, with when it was said.
class HeardNotices {
public:
    struct Notice {
        QString Text;
        qint64 AtMs;
    };

    explicit HeardNotices(ui::TAnnouncer* announcer)
    {
        Clock.start();
        Connection = QObject::connect(announcer, &ui::TAnnouncer::Said,
                                      [this](const QString& text) { All.push_back({text, Clock.elapsed()}); });
    }
    ~HeardNotices() { QObject::disconnect(Connection); }
    HeardNotices(const HeardNotices&) = delete;
    HeardNotices& operator=(const HeardNotices&) = delete;

    std::vector<Notice> All;

    // The notices said with this text, from the `from`-th on.
    std::vector<Notice> Of(const QString& text, std::size_t from = 0) const
    {
        std::vector<Notice> said;
        for (std::size_t i = from; i < All.size(); ++i)
            if (All[i].Text == text)
                said.push_back(All[i]);
        return said;
    }

    QStringList Texts(std::size_t from = 0) const
    {
        QStringList texts;
        for (std::size_t i = from; i < All.size(); ++i)
            texts << All[i].Text;
        return texts;
    }

private:
    QElapsedTimer Clock;
    QMetaObject::Connection Connection;
};

// The fault tests' window, with what it says heard from the start.
class HeardFixture : public FaultsFixture {
protected:
    std::unique_ptr<HeardNotices> Heard;

    void SetUp() override
    {
        FaultsFixture::SetUp();
        Heard = std::make_unique<HeardNotices>(Form->Announcer);
    }

    void TearDown() override
    {
        Heard.reset();
        FaultsFixture::TearDown();
    }
};

}  // namespace novenar::testing
