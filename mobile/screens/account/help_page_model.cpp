/*
 * Fetches the help page through the provider in a detached coroutine and publishes the outcome
 * with one change signal.
 */
#include "mobile/screens/account/help_page_model.h"

#include "mobile/core/api/async.h"
#include "mobile/screens/account/account_text.h"

HelpPageModel::HelpPageModel(QObject *parent) : QObject(parent) { }

void HelpPageModel::load()
{
    if (_provider)
        fireAndForget(_load(), "help page");
}

QCoro::Task<> HelpPageModel::_load()
{
    // The page may close during the fetch, so members are written only after this guard is
    // checked.
    const QPointer<HelpPageModel> self(this);
    const HelpPageResult page = co_await _provider->loadHelpPage();
    if (!self)
        co_return;
    _loading = false;
    _title = page.title;
    _content = account_text::plainHelp(page.content);
    _error = page.error;
    emit changed();
}
