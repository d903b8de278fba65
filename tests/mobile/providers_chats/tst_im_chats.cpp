#include <QtTest>
class TstImChats : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TstImChats)
#include "tst_im_chats.moc"
