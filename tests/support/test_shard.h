#pragma once

#include <QByteArray>
#include <QtGlobal>

// A long table of cases can be split over several runs of its program, which ctest runs side by side
// (tavro_add_window_test's SHARDS): with TAVRO_TEST_SHARD="k/n" a run keeps the rows whose index leaves
// k over n, and the program's other test functions run in shard 0 only. Without it, or with anything
// that does not read as k/n with 0 <= k < n, a run keeps everything, so a program started by hand runs
// whole.
class TestShard
{
public:
    TestShard()
    {
        const QByteArray value = qgetenv("TAVRO_TEST_SHARD");
        const qsizetype slash = value.indexOf('/');
        if (slash <= 0)
            return;
        bool kOk = false;
        bool nOk = false;
        const int k = value.left(slash).toInt(&kOk);
        const int n = value.mid(slash + 1).toInt(&nOk);
        if (kOk && nOk && n > 0 && k >= 0 && k < n) {
            _index = k;
            _count = n;
        }
    }

    bool keepsRow(int row) const { return row % _count == _index; }
    bool runsTheRest() const { return _index == 0; }

private:
    int _index = 0;
    int _count = 1;
};
