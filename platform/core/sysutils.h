#pragma once
// Numbers and text: conversions between text and numbers in the form the rest of the program expects.
#include <string>

// Decimal text (optional blanks and sign) or "0x"/"0X" hexadecimal.
// Raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const std::string& s);
int StrToIntDef(const std::string& s, int def);
bool TryStrToInt(const std::string& s, int& out);

// Float text with the user's decimal separator (optional blanks and sign, digits with one separator,
// optional exponent). Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& s);
bool TryStrToFloat(const std::string& s, double& out);
// The same with the given decimal separator instead of the user's.
bool TryStrToFloat(const std::string& s, double& out, char decimalSeparator);

// General form: up to 15 significant digits, no trailing zeros, the user's decimal separator.
// 0.5 -> "0.5", 100 -> "100".
std::string FloatToStr(double v);
std::string IntToStr(long long v);

// The user's decimal separator, read once from the environment (LC_ALL, LC_NUMERIC, LANG); "." by default.
char DecimalSeparator();
// Overrides the separator (tests).
void SetDecimalSeparator(char c);

// Removes leading and trailing blanks and control characters (bytes <= ' ').
std::string Trim(const std::string& s);
