/*
 * Holds the form for adding or editing a payout account, and the list of accounts with the methods
 * on offer. The form has two phases: provider, type and account id are accepted only until
 * componentComplete, which then loads the fields once. After that the setters change local fields
 * and announce them with formChanged, and nothing reaches the provider until a save or a removal.
 * Those two share one busy flag, so they exclude each other. The account list instead follows the
 * provider through its base class.
 */
#include "bind_payout_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/io/local_file.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/file_picker.h"
#include "mobile/widgets/im_provider_qml.h"
#include "payout_rules.h"
#include "wallet_input.h"

#include <QColor>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

BindPayoutModel::BindPayoutModel(QObject *parent) : QObject(parent) { }

// Keeps only the id of `edited`; _start reads the account itself from the provider. No QML engine
// completes an object built this way, so the constructor does it, after the id is set.
BindPayoutModel::BindPayoutModel(
    ImProvider *provider, PayoutMethodType type, std::optional<PayoutAccount> edited, QObject *parent)
    : QObject(parent), _provider(provider), _type(type)
{
    if (edited)
        _pendingId = edited->id;
    componentComplete();
}

void BindPayoutModel::componentComplete()
{
    _completed = true;
    // A provider set beforehand wins. The fallback needs a QML engine, and an object not created
    // by QML has none, so the provider may stay null; later code checks for that.
    if (!_provider) {
        if (QQmlEngine *engine = qmlEngine(this))
            _provider = ImProviderQml::create(engine, engine);
    }
    if (_provider) {
        // The switch follows the number of accounts while the page is open.
        _connection = connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            if (what.hasAny({ChangeSet::wallet, ChangeSet::session}))
                emit formChanged();
        });
    }
    _start();
}

void BindPayoutModel::_start()
{
    // An empty id means a new account. With an id the provider's current data is loaded, and its
    // type replaces whatever setType chose.
    if (_provider && !_pendingId.isEmpty())
        _edited = _provider->payoutAccountById(_pendingId);
    if (_edited) {
        _type = _edited->type;
        _name = _edited->holderName;
        _account = _edited->account;
        _bank = _edited->bankName;
        _network = payoutrules::initialNetwork(_edited);
        _qrPath = _edited->qrImage;
        _isDefault = _edited->isDefault;
    } else {
        // A new account starts as the default when there is no other account yet, or no provider
        // to ask.
        _isDefault = !_provider || _provider->payoutAccounts().isEmpty();
    }
    emit stateChanged();
    emit formChanged();
}

// Ignored once completed: the fields were already loaded and the notifications connected for the
// provider known at that time.
void BindPayoutModel::setProvider(ImProvider *provider)
{
    if (_completed || provider == _provider)
        return;
    _provider = provider;
}

void BindPayoutModel::setType(int type)
{
    // The range is tested before the cast, so only 0 to 3 become a method type; -1 or 4 leaves the
    // current one.
    if (_completed || type < 0 || type > 3)
        return;
    _type = PayoutMethodType(type);
}

void BindPayoutModel::setAccountId(const QString &id)
{
    if (_completed)
        return;
    _pendingId = id;
}

QString BindPayoutModel::title() const
{
    return payoutrules::pageTitle(_type, editing());
}

QString BindPayoutModel::methodLabel() const
{
    return payoutrules::methodLabel(_type);
}

QString BindPayoutModel::unbindQuestion() const
{
    return payoutrules::unbindQuestion(_type);
}

void BindPayoutModel::setHolderName(const QString &text)
{
    if (text == _name)
        return;
    _name = text;
    emit formChanged();
}

void BindPayoutModel::setAccountText(const QString &text)
{
    if (text == _account)
        return;
    _account = text;
    emit formChanged();
}

void BindPayoutModel::setBankName(const QString &text)
{
    if (text == _bank)
        return;
    _bank = text;
    emit formChanged();
}

void BindPayoutModel::setNetwork(const QString &network)
{
    // Any other text is ignored, so an unknown name cannot replace the chosen network.
    if (network == _network || (network != u"TRC20"_s && network != u"ERC20"_s))
        return;
    _network = network;
    emit formChanged();
}

QString BindPayoutModel::addressHint() const
{
    return payoutrules::addressHint(_network);
}

QString BindPayoutModel::qrPreview() const
{
    return PayoutAccountListModel::localPicture(_qrPath);
}

// Counts the accounts at each call, with 0 when there is no provider. The switch's state,
// availability and note all build on this, which is why a wallet notification emits formChanged.
bool BindPayoutModel::onlyAccount() const
{
    return payoutrules::isOnlyAccount(editing(), _provider ? _provider->payoutAccounts().size() : 0);
}

bool BindPayoutModel::defaultOn() const
{
    return payoutrules::defaultSwitch(onlyAccount(), _isDefault).on;
}

bool BindPayoutModel::defaultEnabled() const
{
    return payoutrules::defaultSwitch(onlyAccount(), _isDefault).enabled;
}

QString BindPayoutModel::defaultNote() const
{
    return payoutrules::defaultSwitch(onlyAccount(), _isDefault).note;
}

void BindPayoutModel::setDefault(bool on)
{
    // The choice is locked while this is the only account. _isDefault keeps its earlier value
    // then, and what is shown and saved is worked out from both.
    if (onlyAccount() || on == _isDefault)
        return;
    _isDefault = on;
    emit formChanged();
}

QVariantMap BindPayoutModel::filterCardNumber(const QString &text, int caret)
{
    const walletinput::Edit edit = walletinput::keepDigits(text, caret);
    return {{u"text"_s, edit.text}, {u"caret"_s, int(edit.caret)}};
}

void BindPayoutModel::pickQr(PickSource source)
{
    fireAndForget(pickQrNow(source), "payee picture pick");
}

// Three outcomes: a failure shows a notice, a result without a path leaves the form as it was, and
// a path replaces the picture. The file is not uploaded here; its path goes along with the next
// save.
QCoro::Task<void> BindPayoutModel::pickQrNow(PickSource source)
{
    const QPointer<BindPayoutModel> self(this);
    const PicturePick picked = co_await FilePicker::pickPicture(source == Camera);
    if (!self)
        co_return;
    if (picked.failure) {
        emit notice(*picked.failure);
        co_return;
    }
    if (!picked.path)
        co_return;
    // Registered before formChanged, so the registry already knows the path when the page reads
    // the preview again.
    LocalFileRegistry::remember(*picked.path);
    _qrPath = *picked.path;
    emit formChanged();
}

void BindPayoutModel::removeQr()
{
    if (!_qrPath)
        return;
    _qrPath.reset();
    emit formChanged();
}

void BindPayoutModel::_setBusy(bool busy)
{
    _busy = busy;
    emit busyChanged();
}

void BindPayoutModel::save()
{
    fireAndForget(saveNow(), "payout account save");
}

// Checks the form, copies it into one account value and waits for the provider. The form stays
// filled after an error, so the user can correct it and save again.
QCoro::Task<void> BindPayoutModel::saveNow()
{
    if (!_provider || _busy)
        co_return;
    // A wechatQr account skips the text checks and is sent with whatever the fields hold.
    if (_type != PayoutMethodType::wechatQr) {
        const payoutrules::FormErrors errors = payoutrules::checkForm(_type, _name, _account, _bank, _network);
        // Stored before the result is tested, so a check that passes also replaces the messages of
        // an earlier failed one.
        _errors = {errors.name, errors.bank, errors.account};
        emit formChanged();
        if (!errors.ok())
            co_return;
    }
    PayoutAccount input;
    // An empty id marks a new account; an edited one keeps its id.
    input.id = _edited ? _edited->id : QString();
    input.type = _type;
    input.holderName = _name;
    input.account = _account;
    input.bankName = _bank;
    input.network = payoutrules::savedNetwork(_type, _network);
    input.qrImage = _qrPath;
    input.isDefault = payoutrules::savedDefault(onlyAccount(), _isDefault);
    // Read before the wait, so the success text matches the operation that was started.
    const bool wasEditing = editing();
    const QPointer<BindPayoutModel> self(this);
    _setBusy(true);
    const std::optional<QString> error = co_await _provider->savePayoutAccount(std::move(input));
    // The page may have closed during the wait; from here on members may be touched only if the
    // model still exists.
    if (!self)
        co_return;
    _setBusy(false);
    if (error)
        emit notice(*error);
    else
        emit saved(payoutrules::savedText(wasEditing));
}

void BindPayoutModel::remove()
{
    fireAndForget(removeNow(), "payout account removal");
}

QCoro::Task<void> BindPayoutModel::removeNow()
{
    // Only an account loaded from the provider can be removed, so the call does nothing on a form
    // for a new one.
    if (!_provider || _busy || !_edited)
        co_return;
    const QString id = _edited->id;
    const QPointer<BindPayoutModel> self(this);
    _setBusy(true);
    const std::optional<QString> error = co_await _provider->removePayoutAccount(id);
    if (!self)
        co_return;
    _setBusy(false);
    if (error)
        emit notice(*error);
    else
        emit removed();
}

// ---- accounts page ------------------------------------------------------------------------------------

PayoutAccountsModel::PayoutAccountsModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::wallet, ChangeSet::session}, parent)
{
}

// Calling setProvider in this body is what fills the list: the base part is complete by then and
// the virtual _reread resolves to this class. A null provider equals the initial value and changes
// nothing.
PayoutAccountsModel::PayoutAccountsModel(ImProvider *provider, QObject *parent) : PayoutAccountsModel(parent)
{
    setProvider(provider);
}

void PayoutAccountsModel::_reread()
{
    // Without a provider an empty list is shown, which clears the accounts of the previous one.
    _accounts.show(_provider ? _provider->payoutAccounts() : QList<PayoutAccount>());
}

// Builds one map per method in the order payoutrules gives. The type goes out as an int, the form
// that setType takes back.
QVariantList PayoutAccountsModel::methods()
{
    QVariantList out;
    for (const PayoutMethodType type : payoutrules::methods()) {
        out.append(QVariantMap{{u"type"_s, int(type)}, {u"label"_s, payoutrules::methodLabel(type)},
            {u"color"_s, QColor::fromRgba(payoutrules::methodColor(type))},
            {u"icon"_s, PayoutAccountListModel::methodIcon(type)}});
    }
    return out;
}
