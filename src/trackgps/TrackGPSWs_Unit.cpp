/*
 * Registers the ITrackGPS SOAP service with the process registries and builds the proxy that turns
 * each interface call into one Invoke on a THTTPRIO. Registration fills two registries:
 * InvRegistry gets the interface, its default SOAPAction and each operation's parameter list and
 * result shape, and RemClassRegistry gets the field tables and array types the reply reader needs.
 * The proxy passes its arguments in the order the operation was registered with, so the two lists
 * must stay in step. The as* helpers turn the reply's variant back into the declared C++ type and
 * throw EZeltError on a mismatch. Registration runs once, from a static at start-up or from an
 * earlier explicit RegisterTrackGPSWs call.
 */
#include "TrackGPSWs_Unit.h"

#include "SoapTypeRegistry.h"

#include <mutex>

namespace TrackGPSWs {

namespace {
// Function statics, so registration may run during another unit's static initialisation.
const QString& serviceNs() {
    // Built on first call, with initialisation that C++ makes thread-safe, so the string exists
    // whenever any unit asks for it.
    static const QString s = QStringLiteral("http://tempuri.org/");
    return s;
}
const QString& dataContractsNs() {
    static const QString s =
        QStringLiteral("http://schemas.datacontract.org/2004/07/Provider.TrackGPS.WebService.DataContracts");
    return s;
}
const QString& webServiceEntitiesNs() {
    static const QString s =
        QStringLiteral("http://schemas.datacontract.org/2004/07/Provider.TrackGPS.WebService.Entities");
    return s;
}
const QString& dataAccessEntitiesNs() {
    static const QString s =
        QStringLiteral("http://schemas.datacontract.org/2004/07/Provider.TrackGPS.DataAccess.Entities");
    return s;
}
const QString& serializationArraysNs() {
    static const QString s = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    return s;
}
const QString& interfaceName() {
    static const QString s = QStringLiteral("ITrackGPS");
    return s;
}
} // namespace

// These namespace-scope copies are made during this unit's own static initialisation; code that
// runs earlier, such as registration from another unit's statics, must use the accessor functions
// above because these may not yet be constructed.
const QString ServiceNamespace = serviceNs();
const QString DataContractsNamespace = dataContractsNs();
const QString WebServiceEntitiesNamespace = webServiceEntitiesNs();
const QString DataAccessEntitiesNamespace = dataAccessEntitiesNs();
const QString SerializationArraysNamespace = serializationArraysNs();

// Owned objects are freed in the contract's order.
CarrierLocation2::CarrierLocation2() = default;
CarrierLocation2::~CarrierLocation2() {
    FEngineEventDate.reset();
    FGPSDate.reset();
    FServerDate.reset();
}

DeviceInfoTech2::DeviceInfoTech2() = default;
DeviceInfoTech2::~DeviceInfoTech2() {
    FFuelLevel.reset();
}

PrecalculateStr2::PrecalculateStr2() = default;
PrecalculateStr2::~PrecalculateStr2() {
    FEndDate.reset();
    FStartDate.reset();
}

Stop2::Stop2() = default;
Stop2::~Stop2() {
    FPrecalcData.reset();
}

GPSCoordinate2::GPSCoordinate2() = default;
GPSCoordinate2::~GPSCoordinate2() {
    FGPSDate.reset();
}

// As in the other destructors here, the explicit resets fix the order in which owned members are
// freed; without them the members would go in reverse declaration order.
DeviceInformation2::DeviceInformation2() = default;
DeviceInformation2::~DeviceInformation2() {
    FCANDate.reset();
    FDateIndexKm.reset();
    FDeviceEventDate.reset();
    FEngineSpeed.reset();
    FFuelLevel.reset();
    FGPSDate.reset();
    FLLSFuel.reset();
    FLLSFuelAnalogic.reset();
    FLastAuthDate.reset();
    FLastFailedAuthDate.reset();
}

// Defined out of line so the interface's virtual destructor has one home in this unit.
ITrackGPS::~ITrackGPS() = default;

namespace {

// O marks an element that may be absent from the XML; ON also allows it to be nil. The choice is
// made field by field: CarrierId in Car2 is O while CarrierName beside it is ON.
constexpr unsigned O = sfOptional;
constexpr unsigned ON = sfOptional | sfNillable;

// Each table is built once in registerTypes and shared by the numbered class and its plain twin.
// The entries in every table here are in ordinal order of element name, with uppercase before
// lowercase, as in CANDate before Capacity.
std::shared_ptr<const TSoapFieldTable> address2Fields() {
    TSoapFieldsOf<Address2> t;
    SOAP_FIELD(t, Address2, Latitude, ON);
    SOAP_FIELD(t, Address2, Longitude, ON);
    SOAP_FIELD(t, Address2, Numar, ON);
    SOAP_FIELD(t, Address2, Strada, ON);
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> location2Fields() {
    TSoapFieldsOf<Location2> t;
    SOAP_FIELD(t, Location2, ErrorCode, ON);
    SOAP_FIELD(t, Location2, Latitude, ON);
    SOAP_FIELD(t, Location2, Longitude, ON);
    // Written out with Field rather than SOAP_FIELD so it can pass the extra "string" argument.
    // ArrayOfstring, registered in registerTypes with string items, is the matching array type.
    t.Field(QStringLiteral("NearestCars"), &Location2::NearestCars, &Location2::SetNearestCars,
            &Location2::NearestCars_Specified, ON, QStringLiteral("string"));
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> car2Fields() {
    TSoapFieldsOf<Car2> t;
    SOAP_FIELD(t, Car2, CarrierCode, ON);
    SOAP_FIELD(t, Car2, CarrierId, O);
    SOAP_FIELD(t, Car2, CarrierName, ON);
    return t.Table();
}

// Serves both fault classes. The element "Message" is bound to the Message_ accessors and the
// Message__Specified flag, and "Message_" is passed as the final argument.
template <class C> std::shared_ptr<const TSoapFieldTable> faultFields() {
    TSoapFieldsOf<C> t;
    t.Field(QStringLiteral("Message"), &C::Message_, &C::SetMessage_, &C::Message__Specified, ON, QString(),
            QStringLiteral("Message_"));
    return t.Table();
}

// Shared by GetCarrierLocation, GetCarrierLocationByIMEI and the two array results whose items are
// CarrierLocation. Only the Address and name/code strings are ON; the numbers and dates are O.
std::shared_ptr<const TSoapFieldTable> carrierLocation2Fields() {
    TSoapFieldsOf<CarrierLocation2> t;
    SOAP_FIELD(t, CarrierLocation2, Address, ON);
    SOAP_FIELD(t, CarrierLocation2, CarrierCode, ON);
    SOAP_FIELD(t, CarrierLocation2, CarrierID, O);
    SOAP_FIELD(t, CarrierLocation2, CarrierName, ON);
    SOAP_FIELD(t, CarrierLocation2, Course, O);
    SOAP_FIELD(t, CarrierLocation2, EngineEvent, O);
    SOAP_FIELD(t, CarrierLocation2, EngineEventDate, O);
    SOAP_FIELD(t, CarrierLocation2, GPSDate, O);
    SOAP_FIELD(t, CarrierLocation2, Latitude, O);
    SOAP_FIELD(t, CarrierLocation2, Longitude, O);
    SOAP_FIELD(t, CarrierLocation2, ServerDate, O);
    SOAP_FIELD(t, CarrierLocation2, Speed, O);
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> deviceInfoTech2Fields() {
    TSoapFieldsOf<DeviceInfoTech2> t;
    SOAP_FIELD(t, DeviceInfoTech2, FuelLevel, O);
    SOAP_FIELD(t, DeviceInfoTech2, FuelUsed, O);
    SOAP_FIELD(t, DeviceInfoTech2, IndexKm, O);
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> stop2Fields() {
    TSoapFieldsOf<Stop2> t;
    SOAP_FIELD(t, Stop2, Consumption, O);
    SOAP_FIELD(t, Stop2, PrecalcData, ON);
    SOAP_FIELD(t, Stop2, UserName, ON);
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> gpsCoordinate2Fields() {
    TSoapFieldsOf<GPSCoordinate2> t;
    SOAP_FIELD(t, GPSCoordinate2, CarrierCode, ON);
    SOAP_FIELD(t, GPSCoordinate2, CarrierID, O);
    SOAP_FIELD(t, GPSCoordinate2, CarrierName, ON);
    SOAP_FIELD(t, GPSCoordinate2, Course, ON);
    SOAP_FIELD(t, GPSCoordinate2, Firmware, ON);
    SOAP_FIELD(t, GPSCoordinate2, GPSCoordinatesID, O);
    SOAP_FIELD(t, GPSCoordinate2, GPSDate, O);
    SOAP_FIELD(t, GPSCoordinate2, LatDecimal, O);
    SOAP_FIELD(t, GPSCoordinate2, LongDecimal, O);
    SOAP_FIELD(t, GPSCoordinate2, Speed, O);
    return t.Table();
}

// The alias D only shortens the long list. Note which entries are ON (strings such as CarrierCode,
// Phone and the two voltage thresholds, plus LLSFuel and LLSFuelAnalogic) before copying a flag to
// a new field.
std::shared_ptr<const TSoapFieldTable> deviceInformation2Fields() {
    using D = DeviceInformation2;
    TSoapFieldsOf<D> t;
    SOAP_FIELD(t, D, CANDate, O);
    SOAP_FIELD(t, D, Capacity, O);
    SOAP_FIELD(t, D, CarrierCode, ON);
    SOAP_FIELD(t, D, CarrierId, O);
    SOAP_FIELD(t, D, CarrierName, ON);
    SOAP_FIELD(t, D, CompanyId, O);
    SOAP_FIELD(t, D, CompanyName, ON);
    SOAP_FIELD(t, D, DateIndexKm, O);
    SOAP_FIELD(t, D, DeviceEvent, O);
    SOAP_FIELD(t, D, DeviceEventDate, O);
    SOAP_FIELD(t, D, DeviceID, O);
    SOAP_FIELD(t, D, DeviceName, ON);
    SOAP_FIELD(t, D, DriverFirstName, ON);
    SOAP_FIELD(t, D, DriverLastName, ON);
    SOAP_FIELD(t, D, DriverUserId, O);
    SOAP_FIELD(t, D, EngineSpeed, O);
    SOAP_FIELD(t, D, EngineTemperature, O);
    SOAP_FIELD(t, D, FailedAuthLatitude, O);
    SOAP_FIELD(t, D, FailedAuthLongitude, O);
    SOAP_FIELD(t, D, FailedUserCode, ON);
    SOAP_FIELD(t, D, FuelCounter, O);
    SOAP_FIELD(t, D, FuelLevel, O);
    SOAP_FIELD(t, D, FuelUsed, O);
    SOAP_FIELD(t, D, GPSDate, O);
    SOAP_FIELD(t, D, IndexH, O);
    SOAP_FIELD(t, D, IndexKm, O);
    SOAP_FIELD(t, D, KM, O);
    SOAP_FIELD(t, D, LLSFuel, ON);
    SOAP_FIELD(t, D, LLSFuelAnalogic, ON);
    SOAP_FIELD(t, D, LastAuthDate, O);
    SOAP_FIELD(t, D, LastAuthLatitude, O);
    SOAP_FIELD(t, D, LastAuthLongitude, O);
    SOAP_FIELD(t, D, LastFailedAuthDate, O);
    SOAP_FIELD(t, D, Latitude, O);
    SOAP_FIELD(t, D, Longitude, O);
    SOAP_FIELD(t, D, Phone, ON);
    SOAP_FIELD(t, D, SensorEvent, O);
    SOAP_FIELD(t, D, Temperature, O);
    SOAP_FIELD(t, D, UserCodeLSC, ON);
    SOAP_FIELD(t, D, VoltageThresholdIGOFFValue, ON);
    SOAP_FIELD(t, D, VoltageThresholdIGONValue, ON);
    return t.Table();
}

std::shared_ptr<const TSoapFieldTable> precalculateStr2Fields() {
    using P = PrecalculateStr2;
    TSoapFieldsOf<P> t;
    SOAP_FIELD(t, P, Address, ON);
    SOAP_FIELD(t, P, AverageSpeed, O);
    SOAP_FIELD(t, P, CarrierId, O);
    SOAP_FIELD(t, P, DeviceProblemMobile, O);
    SOAP_FIELD(t, P, DeviceProblemStationary, O);
    SOAP_FIELD(t, P, DeviceProblems, ON);
    SOAP_FIELD(t, P, DistanceIn, O);
    SOAP_FIELD(t, P, DistanceOut, O);
    SOAP_FIELD(t, P, EndDate, O);
    SOAP_FIELD(t, P, EngineOnStops, ON);
    SOAP_FIELD(t, P, FunctioningTimeFromPrev, O);
    SOAP_FIELD(t, P, HotSpot, ON);
    SOAP_FIELD(t, P, IndexHours, O);
    SOAP_FIELD(t, P, IndexKm, O);
    SOAP_FIELD(t, P, Latitude, O);
    SOAP_FIELD(t, P, Longitude, O);
    SOAP_FIELD(t, P, MaxSpeed, O);
    SOAP_FIELD(t, P, SpeedCount, O);
    SOAP_FIELD(t, P, StartDate, O);
    SOAP_FIELD(t, P, StationaryEngineOnTime, O);
    SOAP_FIELD(t, P, StopDuration, O);
    SOAP_FIELD(t, P, UserId, O);
    return t.Table();
}

// Text parameters are nillable, while the int32, int16 and dateTime helpers below use sfNone.
// Every operation's user name and password go through this helper.
TSoapParam text(const char* name) {
    return {QString::fromLatin1(name), TSoapKind::String, sfNillable};
}
TSoapParam int32(const char* name) {
    return {QString::fromLatin1(name), TSoapKind::Int32, sfNone};
}
TSoapParam int16(const char* name) {
    return {QString::fromLatin1(name), TSoapKind::Int16, sfNone};
}
TSoapParam dateTime(const char* name) {
    return {QString::fromLatin1(name), TSoapKind::DateTime, sfNone};
}

// A result shape for registerOperation. Brace initialisation fills the members in order, so
// dbl{TSoapKind::Double} leaves Class as typeid(void) and both names empty, which simple values
// use. Object results set Class and ContentNamespace, and array results also set ItemName.
struct Result {
    TSoapKind Kind;
    std::type_index Class = typeid(void);
    QString ContentNamespace = {};
    QString ItemName = {};
};

// Fills one TSoapOperation and hands it to the interface's registry entry. The reply element is
// the name plus "Result", so "GetDistance" expects "GetDistanceResult". Params are moved in, so
// their order is the order the proxy's argument list must follow.
void registerOperation(const char* name, std::vector<TSoapParam> params, Result result) {
    TSoapOperation op;
    op.Name = QString::fromLatin1(name);
    op.Params = std::move(params);
    op.ReturnName = op.Name + QStringLiteral("Result");
    op.ReturnKind = result.Kind;
    op.ReturnClass = result.Class;
    // Double, Boolean and the integer kinds are only optional, so GetDistance and
    // SetAuthorizationToken register sfOptional. String, Base64, Object and ObjectArray results
    // also get sfNillable, so GetCars registers sfOptional | sfNillable.
    const bool plainNumber = result.Kind == TSoapKind::Double || result.Kind == TSoapKind::Boolean ||
                             result.Kind == TSoapKind::Int16 || result.Kind == TSoapKind::Int32 ||
                             result.Kind == TSoapKind::Int64;
    op.ReturnFlags = plainNumber ? sfOptional : sfOptional | sfNillable;
    op.ResultNamespace = result.ContentNamespace;
    op.ItemName = result.ItemName;
    InvRegistry().RegisterOperation(interfaceName(), std::move(op));
}

// Registers the interface under its name with the service namespace and utf-8, then one operation
// per ITrackGPS method. The shared shapes are built first because several operations reuse them;
// for example, location serves both nearest-car lookups.
void registerInterface() {
    TSoapInvokableRegistry& inv = InvRegistry();
    inv.RegisterInterface(interfaceName(), serviceNs(), QStringLiteral("utf-8"));
    // The SOAPAction for each operation is this pattern with %operationName% standing for that
    // operation's name.
    inv.RegisterDefaultSOAPAction(interfaceName(), serviceNs() + QStringLiteral("ITrackGPS/%operationName%"));
    inv.RegisterInvokeOptions(interfaceName(), true, true);

    const Result str{TSoapKind::String};
    const Result dbl{TSoapKind::Double};
    const Result location{TSoapKind::Object, typeid(Location2), dataContractsNs()};
    const Result carrierLocation{TSoapKind::Object, typeid(CarrierLocation2), webServiceEntitiesNs()};
    const Result carrierLocations{TSoapKind::ObjectArray, typeid(CarrierLocation2), webServiceEntitiesNs(),
                                  QStringLiteral("CarrierLocation")};

    registerOperation("GetNearestCarsForGPSCoordinates",
                      {text("user"), text("password"), text("latitude"), text("longitude")}, location);
    registerOperation(
        "GetNearestCars",
        {text("username"), text("password"), text("judet"), text("oras"), text("localitate"), text("adresa")},
        location);
    registerOperation(
        "GetAddress",
        {text("username"), text("password"), text("judet"), text("oras"), text("localitate"), text("adresa")},
        {TSoapKind::Object, typeid(Address2), dataContractsNs()});
    registerOperation("GetCars", {text("user"), text("password")}, str);
    registerOperation("GetUserCars", {text("user"), text("password")},
                      {TSoapKind::ObjectArray, typeid(Car2), dataContractsNs(), QStringLiteral("Car")});
    registerOperation("GetUserCarsWithLocation", {text("username"), text("password")}, carrierLocations);
    // The one operation whose carrier ID is int16 and whose dates are text. The proxy's
    // GetDailyDriveReport takes qint16 and QString to match; every other carrier ID is int32 and
    // every other date is dateTime.
    registerOperation(
        "GetDailyDriveReport",
        {text("user"), text("password"), int16("carrierID"), text("startDate"), text("endDate")}, str);
    // The Base64 result has no class or namespace; the proxy hands it back as a TByteDynArray.
    registerOperation("GetGpsLocations", {text("user"), text("password")}, {TSoapKind::Base64});
    registerOperation("GetCarrierLocation", {text("username"), text("password"), int32("carrierId")},
                      carrierLocation);
    registerOperation("GetCarriersLocation", {text("username"), text("password")}, str);
    registerOperation("GetCarriersLocationForAuthenticatedUsers", {text("username"), text("password")}, str);
    registerOperation(
        "GetDistance",
        {text("username"), text("password"), int32("carrierID"), dateTime("startDate"), dateTime("endDate")},
        dbl);
    registerOperation("GetCarrierLocationByIMEI", {text("username"), text("password"), text("imei")},
                      carrierLocation);
    registerOperation(
        "GetDistanceByIMEICargus",
        {text("username"), text("password"), text("imei"), dateTime("startDate"), dateTime("endDate")}, dbl);
    registerOperation(
        "GetDistanceByIMEI",
        {text("username"), text("password"), text("imei"), dateTime("startDate"), dateTime("endDate")}, dbl);
    registerOperation("SetAuthorizationToken", {text("customer"), text("token")}, {TSoapKind::Boolean});
    registerOperation(
        "GetCarrierStops",
        {text("username"), text("password"), int32("carrierId"), dateTime("startDate"), dateTime("endDate")},
        {TSoapKind::ObjectArray, typeid(Stop2), dataAccessEntitiesNs(), QStringLiteral("Stop")});
    registerOperation(
        "GetCarrierWayCoordinates",
        {text("username"), text("password"), int32("carrierId"), dateTime("startDate"), dateTime("endDate")},
        {TSoapKind::ObjectArray, typeid(GPSCoordinate2), dataAccessEntitiesNs(),
         QStringLiteral("GPSCoordinate")});
    registerOperation("GetUserCarriersLocation", {text("username"), text("password"), text("carrierIds")},
                      carrierLocations);
    registerOperation("GetDeviceInformationByIMEI", {text("username"), text("password"), text("imei")},
                      {TSoapKind::Object, typeid(DeviceInformation2), dataAccessEntitiesNs()});
    registerOperation("GetDeviceInfoByIMEITech", {text("username"), text("password"), text("imei")},
                      {TSoapKind::Object, typeid(DeviceInfoTech2), dataAccessEntitiesNs()});
}

// Builds each field table once and registers every XML type against its C++ class. Most XML names
// are registered twice, once for the numbered class such as Car2 and once for its plain twin such
// as Car, both with the same table. Array types name their item kind and item class so the reader
// can build TSoapObjectList items.
void registerTypes() {
    TSoapTypeRegistry& rem = RemClassRegistry();
    const QString& dc = dataContractsNs();
    const QString& wse = webServiceEntitiesNs();
    const QString& dae = dataAccessEntitiesNs();

    const auto address = address2Fields();
    const auto location = location2Fields();
    const auto car = car2Fields();
    const auto deviceInfoTech = deviceInfoTech2Fields();
    const auto stop = stop2Fields();
    const auto carrierLocation = carrierLocation2Fields();
    const auto gpsCoordinate = gpsCoordinate2Fields();
    const auto deviceInformation = deviceInformation2Fields();
    const auto precalculateStr = precalculateStr2Fields();

    // The item class here is CarrierLocation2, so an array reply yields numbered objects. That is
    // what asArray<CarrierLocation2> in the proxy expects; a different class would make its
    // dynamic_cast fail.
    rem.RegisterXSArray(wse, QStringLiteral("ArrayOfCarrierLocation"), TSoapKind::Object,
                        typeid(CarrierLocation2));
    rem.RegisterXSArray(serializationArraysNs(), QStringLiteral("ArrayOfstring"), TSoapKind::String);
    // The same XML name in the same namespace is registered for two classes, the numbered one
    // first, both sharing one field table.
    rem.RegisterXSClass<Address2>(dc, QStringLiteral("Address"), QStringLiteral("Address2"), address);
    rem.RegisterXSClass<Address>(dc, QStringLiteral("Address"), QStringLiteral("Address"), address);
    rem.RegisterXSClass<Location2>(dc, QStringLiteral("Location"), QStringLiteral("Location2"), location);
    rem.RegisterXSClass<WebServiceFault>(dc, QStringLiteral("WebServiceFault"),
                                         QStringLiteral("WebServiceFault"), faultFields<WebServiceFault>());
    rem.RegisterXSArray(dc, QStringLiteral("ArrayOfCar"), TSoapKind::Object, typeid(Car2));
    rem.RegisterXSClass<WebServiceFault2>(dc, QStringLiteral("WebServiceFault"),
                                          QStringLiteral("WebServiceFault2"),
                                          faultFields<WebServiceFault2>());
    rem.RegisterXSClass<Location>(dc, QStringLiteral("Location"), QStringLiteral("Location"), location);
    rem.RegisterXSClass<Car2>(dc, QStringLiteral("Car"), QStringLiteral("Car2"), car);
    rem.RegisterXSClass<Car>(dc, QStringLiteral("Car"), QStringLiteral("Car"), car);
    rem.RegisterXSClass<DeviceInfoTech2>(dae, QStringLiteral("DeviceInfoTech"),
                                         QStringLiteral("DeviceInfoTech2"), deviceInfoTech);
    rem.RegisterXSClass<DeviceInfoTech>(dae, QStringLiteral("DeviceInfoTech"),
                                        QStringLiteral("DeviceInfoTech"), deviceInfoTech);
    rem.RegisterXSArray(dae, QStringLiteral("ArrayOfStop"), TSoapKind::Object, typeid(Stop2));
    rem.RegisterXSClass<Stop2>(dae, QStringLiteral("Stop"), QStringLiteral("Stop2"), stop);
    rem.RegisterXSClass<Stop>(dae, QStringLiteral("Stop"), QStringLiteral("Stop"), stop);
    rem.RegisterXSClass<CarrierLocation2>(wse, QStringLiteral("CarrierLocation"),
                                          QStringLiteral("CarrierLocation2"), carrierLocation);
    rem.RegisterXSClass<CarrierLocation>(wse, QStringLiteral("CarrierLocation"),
                                         QStringLiteral("CarrierLocation"), carrierLocation);
    rem.RegisterXSClass<GPSCoordinate2>(dae, QStringLiteral("GPSCoordinate"),
                                        QStringLiteral("GPSCoordinate2"), gpsCoordinate);
    rem.RegisterXSClass<GPSCoordinate>(dae, QStringLiteral("GPSCoordinate"), QStringLiteral("GPSCoordinate"),
                                       gpsCoordinate);
    rem.RegisterXSClass<DeviceInformation2>(dae, QStringLiteral("DeviceInformation"),
                                            QStringLiteral("DeviceInformation2"), deviceInformation);
    rem.RegisterXSClass<DeviceInformation>(dae, QStringLiteral("DeviceInformation"),
                                           QStringLiteral("DeviceInformation"), deviceInformation);
    rem.RegisterXSClass<PrecalculateStr2>(dae, QStringLiteral("PrecalculateStr"),
                                          QStringLiteral("PrecalculateStr2"), precalculateStr);
    rem.RegisterXSClass<PrecalculateStr>(dae, QStringLiteral("PrecalculateStr"),
                                         QStringLiteral("PrecalculateStr"), precalculateStr);
    rem.RegisterXSArray(dae, QStringLiteral("ArrayOfGPSCoordinate"), TSoapKind::Object,
                        typeid(GPSCoordinate2));
}

// ---- results

QString asText(TSoapValue&& v) {
    // Only a string alternative gives text. A nil reply or any other kind gives an empty QString,
    // so callers cannot tell nil from an empty string here.
    if (QString* s = std::get_if<QString>(&v))
        return std::move(*s);
    return {};
}

// Used for double and bool results. It reads the variant without conversion, so an int held where
// a double is expected also throws.
template <class T> T asNumber(const TSoapValue& v) {
    if (const T* n = std::get_if<T>(&v))
        return *n;
    // The reader refuses a missing number; a zero here would be taken for a real answer.
    throw EZeltError(QStringLiteral("The reply holds no value of the expected type."));
}

// Returns null when the value holds no object or a null pointer, for example a nil reply. A wrong
// class throws while v still owns the object, so the object is freed with v rather than leaked.
template <class T> std::unique_ptr<T> asObject(TSoapValue&& v) {
    auto* p = std::get_if<std::unique_ptr<TRemotable>>(&v);
    if (!p || !*p)
        return nullptr;
    T* typed = dynamic_cast<T*>(p->get());
    if (!typed)
        throw EZeltError(QStringLiteral("The reply holds an object of an unexpected class."));
    // The release comes only after the cast has succeeded, so ownership passes to the returned
    // pointer exactly once.
    p->release();
    return std::unique_ptr<T>(typed);
}

// A value that is not an object list gives an empty vector. Each item is moved out of the list; a
// null item becomes a null entry, and an item of the wrong class throws, with out freeing the
// items already converted.
template <class T> std::vector<std::unique_ptr<T>> asArray(TSoapValue&& v) {
    std::vector<std::unique_ptr<T>> out;
    if (auto* list = std::get_if<TSoapObjectList>(&v))
        for (std::unique_ptr<TRemotable>& item : *list)
            out.push_back(asObject<T>(TSoapValue(std::move(item))));
    return out;
}

// The only ITrackGPS implementation here. It owns its THTTPRIO, and each method is one Invoke
// followed by one conversion of the reply.
class TITrackGPSProxy final : public ITrackGPS {
public:
    explicit TITrackGPSProxy(std::unique_ptr<THTTPRIO> rio) : FRIO(std::move(rio)) {}

    // Arguments go as TSoapView entries: strings and dates by pointer, integers by value. The
    // referenced strings are the caller's and live until the call returns.
    std::unique_ptr<Location2> GetNearestCarsForGPSCoordinates(const QString& user, const QString& password,
                                                               const QString& latitude,
                                                               const QString& longitude) override {
        return asObject<Location2>(
            call("GetNearestCarsForGPSCoordinates", {&user, &password, &latitude, &longitude}));
    }
    std::unique_ptr<Location2> GetNearestCars(const QString& username, const QString& password,
                                              const QString& judet, const QString& oras,
                                              const QString& localitate, const QString& adresa) override {
        return asObject<Location2>(
            call("GetNearestCars", {&username, &password, &judet, &oras, &localitate, &adresa}));
    }
    std::unique_ptr<Address2> GetAddress(const QString& username, const QString& password,
                                         const QString& judet, const QString& oras, const QString& localitate,
                                         const QString& adresa) override {
        return asObject<Address2>(
            call("GetAddress", {&username, &password, &judet, &oras, &localitate, &adresa}));
    }
    QString GetCars(const QString& user, const QString& password) override {
        return asText(call("GetCars", {&user, &password}));
    }
    ArrayOfCar GetUserCars(const QString& user, const QString& password) override {
        return asArray<Car2>(call("GetUserCars", {&user, &password}));
    }
    ArrayOfCarrierLocation GetUserCarsWithLocation(const QString& username,
                                                   const QString& password) override {
        return asArray<CarrierLocation2>(call("GetUserCarsWithLocation", {&username, &password}));
    }
    // carrierID is passed by value as qint16, matching the int16 parameter registered for this
    // operation.
    QString GetDailyDriveReport(const QString& user, const QString& password, qint16 carrierID,
                                const QString& startDate, const QString& endDate) override {
        return asText(call("GetDailyDriveReport", {&user, &password, carrierID, &startDate, &endDate}));
    }
    // Only a byte-array alternative is returned; anything else, including nil, yields an empty
    // array.
    TByteDynArray GetGpsLocations(const QString& user, const QString& password) override {
        TSoapValue v = call("GetGpsLocations", {&user, &password});
        if (auto* b = std::get_if<TByteDynArray>(&v))
            return std::move(*b);
        return {};
    }
    std::unique_ptr<CarrierLocation2> GetCarrierLocation(const QString& username, const QString& password,
                                                         qint32 carrierId) override {
        return asObject<CarrierLocation2>(call("GetCarrierLocation", {&username, &password, carrierId}));
    }
    QString GetCarriersLocation(const QString& username, const QString& password) override {
        return asText(call("GetCarriersLocation", {&username, &password}));
    }
    QString GetCarriersLocationForAuthenticatedUsers(const QString& username,
                                                     const QString& password) override {
        return asText(call("GetCarriersLocationForAuthenticatedUsers", {&username, &password}));
    }
    // The date pointers are passed through unchanged as views; whatever the caller gives is what
    // Invoke receives for startDate and endDate.
    double GetDistance(const QString& username, const QString& password, qint32 carrierID,
                       const TXSDateTime* startDate, const TXSDateTime* endDate) override {
        return asNumber<double>(call("GetDistance", {&username, &password, carrierID, startDate, endDate}));
    }
    std::unique_ptr<CarrierLocation2>
    GetCarrierLocationByIMEI(const QString& username, const QString& password, const QString& imei) override {
        return asObject<CarrierLocation2>(call("GetCarrierLocationByIMEI", {&username, &password, &imei}));
    }
    double GetDistanceByIMEICargus(const QString& username, const QString& password, const QString& imei,
                                   const TXSDateTime* startDate, const TXSDateTime* endDate) override {
        return asNumber<double>(
            call("GetDistanceByIMEICargus", {&username, &password, &imei, startDate, endDate}));
    }
    double GetDistanceByIMEI(const QString& username, const QString& password, const QString& imei,
                             const TXSDateTime* startDate, const TXSDateTime* endDate) override {
        return asNumber<double>(call("GetDistanceByIMEI", {&username, &password, &imei, startDate, endDate}));
    }
    // The bool comes through asNumber, so a reply without a Boolean value throws EZeltError rather
    // than reading as false.
    bool SetAuthorizationToken(const QString& customer, const QString& token) override {
        return asNumber<bool>(call("SetAuthorizationToken", {&customer, &token}));
    }
    ArrayOfStop GetCarrierStops(const QString& username, const QString& password, qint32 carrierId,
                                const TXSDateTime* startDate, const TXSDateTime* endDate) override {
        return asArray<Stop2>(call("GetCarrierStops", {&username, &password, carrierId, startDate, endDate}));
    }
    ArrayOfGPSCoordinate GetCarrierWayCoordinates(const QString& username, const QString& password,
                                                  qint32 carrierId, const TXSDateTime* startDate,
                                                  const TXSDateTime* endDate) override {
        return asArray<GPSCoordinate2>(
            call("GetCarrierWayCoordinates", {&username, &password, carrierId, startDate, endDate}));
    }
    ArrayOfCarrierLocation GetUserCarriersLocation(const QString& username, const QString& password,
                                                   const QString& carrierIds) override {
        return asArray<CarrierLocation2>(
            call("GetUserCarriersLocation", {&username, &password, &carrierIds}));
    }
    std::unique_ptr<DeviceInformation2> GetDeviceInformationByIMEI(const QString& username,
                                                                   const QString& password,
                                                                   const QString& imei) override {
        return asObject<DeviceInformation2>(
            call("GetDeviceInformationByIMEI", {&username, &password, &imei}));
    }
    std::unique_ptr<DeviceInfoTech2> GetDeviceInfoByIMEITech(const QString& username, const QString& password,
                                                             const QString& imei) override {
        return asObject<DeviceInfoTech2>(call("GetDeviceInfoByIMEITech", {&username, &password, &imei}));
    }

private:
    // Every proxy method goes through here. The operation name is converted from Latin-1 and must
    // equal a name given to registerOperation.
    TSoapValue call(const char* operation, std::vector<TSoapView> args) {
        return FRIO->Invoke(QString::fromLatin1(operation), args);
    }

    // Sole owner of the client object; it is freed with the proxy.
    std::unique_ptr<THTTPRIO> FRIO;
};

} // namespace

// Takes ownership of the client and refuses a null one, or one whose interface is not ITrackGPS,
// with EZeltError; on success the proxy holds the client.
std::unique_ptr<ITrackGPS> GetITrackGPS(std::unique_ptr<THTTPRIO> rio) {
    if (!rio)
        throw EZeltError(QStringLiteral("No client object for ITrackGPS."));
    if (rio->Interface().Name != interfaceName())
        throw EZeltError(QStringLiteral("The client object does not serve ITrackGPS."));
    return std::make_unique<TITrackGPSProxy>(std::move(rio));
}

// Safe to call any number of times, from any thread; only the first call registers and later calls
// return at once.
void RegisterTrackGPSWs() {
    static std::once_flag once;
    // The interface and its operations are registered before the types that their results refer
    // to.
    std::call_once(once, [] {
        registerInterface();
        registerTypes();
    });
}

namespace {
// Registered at start-up, as the rest of the program expects; RegisterTrackGPSWs() stays callable
// for code that runs before static initialisation of this unit has happened.
const bool registeredAtStart = (RegisterTrackGPSWs(), true);
} // namespace

} // namespace TrackGPSWs
