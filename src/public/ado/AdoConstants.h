/*
 * Gives the numeric codes that callers pass to the connection and record-set classes, and the tags
 * that say what a variant holds. The groups are independent number ranges of plain long or
 * uint16_t, so one number has a different meaning in each group and the compiler does not notice a
 * constant from the wrong one: 1 is adCmdText, adOpenKeyset and adLockReadOnly alike. The
 * conversions in AdoConvert.cpp switch on the VT_ tags, whose values must therefore stay distinct.
 */
#pragma once
// The published values of the database API the program was written against: command and
// cursor kinds, lock types, states, field attributes, data types, variant type tags.

#include <cstdint>

// Command types (the options of CAdoRecordSet::Open and CAdoConnection::Execute).
inline constexpr long adCmdUnknown = 8;
// The default options of both CAdoConnection::Execute overloads, so it governs calls that name no
// command type.
inline constexpr long adCmdText = 1;
inline constexpr long adCmdTable = 2;
inline constexpr long adCmdStoredProc = 4;
inline constexpr long adCmdTableDirect = 512;

// Cursor types, lock types, cursor locations.
inline constexpr long adOpenUnspecified = -1;
inline constexpr long adOpenForwardOnly = 0;
inline constexpr long adOpenKeyset = 1;
inline constexpr long adOpenDynamic = 2;
inline constexpr long adOpenStatic = 3;
inline constexpr long adLockUnspecified = -1;
inline constexpr long adLockReadOnly = 1;
inline constexpr long adLockPessimistic = 2;
inline constexpr long adLockOptimistic = 3;
inline constexpr long adLockBatchOptimistic = 4;
inline constexpr long adUseServer = 2;
inline constexpr long adUseClient = 3;

// Object states and edit modes.
inline constexpr long adStateClosed = 0;
// Object states and edit modes overlap as well: adStateOpen and adEditInProgress are both 1, so a
// state must not be compared with an edit mode.
inline constexpr long adStateOpen = 1;
inline constexpr long adEditNone = 0;
inline constexpr long adEditInProgress = 1;
inline constexpr long adEditAdd = 2;
inline constexpr long adEditDelete = 4;

// Bookmarks for Move, affect values, search direction.
inline constexpr long adBookmarkCurrent = 0;
inline constexpr long adBookmarkFirst = 1;
inline constexpr long adBookmarkLast = 2;
inline constexpr long adAffectCurrent = 1;
inline constexpr long adAffectAll = 3;
inline constexpr long adSearchForward = 1;
inline constexpr long adSearchBackward = -1;

// Schema kinds of CAdoConnection::OpenSchema.
inline constexpr long adSchemaTables = 20;
// The default argument of CAdoConnection::OpenSchema; a call without arguments asks for columns,
// not tables.
inline constexpr long adSchemaColumns = 4;
inline constexpr long adSchemaIndexes = 12;

// Field attributes.
inline constexpr long adFldMayDefer = 0x2;
// The attributes are single bits that combine with OR and are tested with AND: an updatable,
// nullable field carries 0x4 | 0x20 = 0x24, so comparing the whole value with one constant would
// miss it.
inline constexpr long adFldUpdatable = 0x4;
inline constexpr long adFldUnknownUpdatable = 0x8;
inline constexpr long adFldFixed = 0x10;
inline constexpr long adFldIsNullable = 0x20;
inline constexpr long adFldMayBeNull = 0x40;
inline constexpr long adFldLong = 0x80;
inline constexpr long adFldRowID = 0x100;
inline constexpr long adFldKeyColumn = 0x8000;

// Data types of fields and parameters.
inline constexpr long adEmpty = 0;
// Up to adBigInt these numbers match the VT_ tags of the same kind (adInteger and VT_I4 are both
// 3, adBigInt and VT_I8 both 20). From adWChar on they have no such counterpart, so a field type
// cannot simply be used as a variant tag.
inline constexpr long adSmallInt = 2;
inline constexpr long adInteger = 3;
inline constexpr long adSingle = 4;
inline constexpr long adDouble = 5;
inline constexpr long adCurrency = 6;
inline constexpr long adDate = 7;
inline constexpr long adBSTR = 8;
inline constexpr long adBoolean = 11;
inline constexpr long adVariant = 12;
inline constexpr long adDecimal = 14;
inline constexpr long adTinyInt = 16;
inline constexpr long adUnsignedTinyInt = 17;
inline constexpr long adUnsignedSmallInt = 18;
inline constexpr long adUnsignedInt = 19;
inline constexpr long adBigInt = 20;
inline constexpr long adWChar = 130;
inline constexpr long adVarWChar = 202;
inline constexpr long adLongVarWChar = 203;
inline constexpr long adVarBinary = 204;
inline constexpr long adLongVarBinary = 205;

// Parameter directions.
inline constexpr long adParamUnknown = 0;
inline constexpr long adParamInput = 1;
inline constexpr long adParamOutput = 2;
inline constexpr long adParamInputOutput = 3;
inline constexpr long adParamReturnValue = 4;

// Field status values of a record binding.
inline constexpr long adFldOK = 0;
// These share the adFld prefix with the attribute bits above but are plain codes, to be compared
// whole: 3 means null here, not a combination of bits 1 and 2.
inline constexpr long adFldCantConvertValue = 2;
inline constexpr long adFldNull = 3;
inline constexpr long adFldTruncated = 4;

// Variant type tags (VARTYPE numbers).
inline constexpr uint16_t VT_EMPTY = 0;
// Distinct from VT_EMPTY: variants with these two tags compare unequal, though both convert to an
// empty text.
inline constexpr uint16_t VT_NULL = 1;
inline constexpr uint16_t VT_I2 = 2;
inline constexpr uint16_t VT_I4 = 3;
inline constexpr uint16_t VT_R4 = 4;
inline constexpr uint16_t VT_R8 = 5;
inline constexpr uint16_t VT_CY = 6;
inline constexpr uint16_t VT_DATE = 7;
inline constexpr uint16_t VT_BSTR = 8;
inline constexpr uint16_t VT_DISPATCH = 9;
inline constexpr uint16_t VT_ERROR = 10;
inline constexpr uint16_t VT_BOOL = 11;
inline constexpr uint16_t VT_VARIANT = 12;
inline constexpr uint16_t VT_UNKNOWN = 13;
inline constexpr uint16_t VT_DECIMAL = 14;
inline constexpr uint16_t VT_I1 = 16;
inline constexpr uint16_t VT_UI1 = 17;
inline constexpr uint16_t VT_UI2 = 18;
inline constexpr uint16_t VT_UI4 = 19;
inline constexpr uint16_t VT_I8 = 20;
inline constexpr uint16_t VT_UI8 = 21;
inline constexpr uint16_t VT_INT = 22;
inline constexpr uint16_t VT_UINT = 23;
inline constexpr uint16_t VT_VOID = 24;
inline constexpr uint16_t VT_LPSTR = 30;
inline constexpr uint16_t VT_LPWSTR = 31;
inline constexpr uint16_t VT_RECORD = 36;
inline constexpr uint16_t VT_BLOB = 65;
inline constexpr uint16_t VT_BLOB_OBJECT = 70;
// A flag joined to an element tag, not a type by itself: a byte array is VT_ARRAY | VT_UI1 =
// 0x2011.
inline constexpr uint16_t VT_ARRAY = 0x2000;
