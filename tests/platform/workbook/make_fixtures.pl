#!/usr/bin/perl
# Writes the .xls fixtures of the business-calendar and workbook tests into this folder.
# Needs Perl's Spreadsheet::WriteExcel (Debian: libspreadsheet-writeexcel-perl, which scripts/setup
# installs); only to regenerate the fixtures, never to build or test.
# Run: perl tests/platform/workbook/make_fixtures.pl
use strict;
use warnings;
use utf8;
use File::Basename qw(dirname);
use Spreadsheet::WriteExcel;

my $dir = dirname(__FILE__);
my $master = '自社マスタ';

# The master sheet, cell by cell (row and column from 0, as the writer counts).
# Listed dates: K1:K5, N1:N5, Q1:Q5. Periods: T1-T2, W1-W2, Z1-Z2.
my @master = (
    [0, 10, date => '2024-05-03'],            # K1 Friday, inside the first period
    [1, 10, date => '2024-05-05'],            # K2 Sunday, inside the first period
    [2, 10, date => '2024-07-15'],            # K3 Monday, in no period
    [3, 10, text => '2024/09/16'],            # K4 Monday, a date written as text
    # K5 empty
    [0, 13, datetime => '2024-10-14T12:30:00'], # N1 Monday with a time of day
    [1, 13, date => '2024-12-31'],            # N2 Tuesday
    # N3:N5, Q1:Q4 empty
    [4, 16, date => '2025-01-01'],            # Q5 Wednesday, the last listed cell
    [0, 19, date => '2024-04-29'],            # T1 Monday
    [1, 19, date => '2024-05-06'],            # T2 Monday
    # W1 empty: no lower limit
    [1, 22, date => '2024-01-03'],            # W2 Wednesday
    [0, 25, date => '2024-08-13'],            # Z1 Tuesday
    # Z2 empty: the period never matches
    # Beside the cells read: a check that strays onto them fails.
    [0, 11, text => '未定'],                  # L1
    [5, 10, text => '備考'],                  # K6
    [2, 19, text => '期間外'],                # T3
    [0, 0, text => '自社マスタ'],             # A1
);

sub book {
    my ($name, %opt) = @_;
    my $book = Spreadsheet::WriteExcel->new("$dir/$name") or die "$name: $!";
    $book->set_1904() if $opt{date1904};
    my %format = (
        date     => $book->add_format(num_format => 'yyyy/mm/dd'),
        datetime => $book->add_format(num_format => 'yyyy/mm/dd hh:mm:ss'),
        time     => $book->add_format(num_format => 'hh:mm:ss'),
    );
    return ($book, \%format);
}

sub put {
    my ($sheet, $format, @cells) = @_;
    for my $c (@cells) {
        my ($row, $col, $kind, $value) = @$c;
        if ($kind eq 'text') {
            $sheet->write_string($row, $col, $value);
        } elsif ($kind eq 'number') {
            $sheet->write_number($row, $col, $value);
        } elsif ($kind eq 'serial') { # a raw day number shown as a date
            $sheet->write_number($row, $col, $value, $format->{date});
        } elsif ($kind eq 'blank') {
            $sheet->write_blank($row, $col, $format->{date});
        } else { # the writer's own form, yyyy-mm-ddThh:mm:ss.sss, with the T always there
            $value .= 'T' unless $value =~ /T/;
            $sheet->write_date_time($row, $col, $value, $format->{$kind}) == 0
                or die "not a date: $value";
        }
    }
}

sub replace {
    my ($cells, @changes) = @_;
    my %change = map { ("$_->[0],$_->[1]" => $_) } @changes;
    my @out = map { delete $change{"$_->[0],$_->[1]"} // $_ } @$cells;
    return (@out, values %change);
}

# A master workbook with a cover sheet before the master and a sheet of every kind of cell.
{
    my ($book, $f) = book('calendar.xls');
    put($book->add_worksheet('表紙'), $f, [0, 0, text => 'マスタメンテナンス']);
    put($book->add_worksheet($master), $f, @master);
    put($book->add_worksheet('Cells'), $f,
        [0, 0, number => 42],
        [0, 1, number => 1.25],
        [0, 2, text => '文字列'],
        [0, 3, blank => ''],
        [1, 0, date => '2024-05-03'],
        [1, 1, datetime => '2024-05-03T12:30:15'],
        [1, 2, time => 'T06:00:00'],
        [1, 3, date => '1900-01-01'],
        [1, 4, date => '1900-03-01'],
        [1, 5, date => '2100-03-01'],
        [1, 6, date => '9999-12-31'],
        [1, 7, serial => 3000000],
        [1, 8, datetime => '2024-03-31T23:59:59.6']);
    $book->close();
}

# The same dates in the 1904 date system.
{
    my ($book, $f) = book('date1904.xls', date1904 => 1);
    put($book->add_worksheet('Cells'), $f,
        [1, 0, date => '2024-05-03'],
        [1, 1, datetime => '2024-05-03T12:30:15'],
        [1, 5, date => '2100-03-01']);
    $book->close();
}

# The master's cells under other sheet names only.
{
    my ($book, $f) = book('nosheet.xls');
    put($book->add_worksheet('自社マスタ2'), $f, @master);
    put($book->add_worksheet('Sheet1'), $f, @master);
    $book->close();
}

# A cell that is no date: the third period's last day (read even for a date before its first
# day), and the last listed cell (read only when no listed cell before it matched).
for (['badperiod.xls', [1, 25, text => '未定']], ['badlisted.xls', [4, 16, text => '未定']]) {
    my ($name, $bad) = @$_;
    my ($book, $f) = book($name);
    put($book->add_worksheet($master), $f, replace(\@master, $bad));
    $book->close();
}

# Beside a sound master sheet, a sheet whose used range reaches the last cell of the grid,
# IV65536 (its reader would hold 16 million cells), and a sheet of day numbers far past the year
# 9999 in date cells (FreeXL renders each by counting days: seconds per cell). Only the sheet
# asked for may count.
my @far = map { [$_, 0, serial => 2_000_000_000] } 0 .. 7;
{
    my ($book, $f) = book('huge.xls');
    put($book->add_worksheet($master), $f, @master);
    put($book->add_worksheet('大きい表'), $f, [65535, 255, number => 1]);
    $book->close();
}
{
    my ($book, $f) = book('slowdates.xls');
    put($book->add_worksheet($master), $f, @master);
    put($book->add_worksheet('日付'), $f, @far);
    $book->close();
}

# The same on the master sheet itself, below the cells read: beyond the bounds whatever is read.
{
    my ($book, $f) = book('hugemaster.xls');
    put($book->add_worksheet($master), $f, @master, [65535, 255, number => 1]);
    $book->close();
}
{
    my ($book, $f) = book('slowmaster.xls');
    put($book->add_worksheet($master), $f, @master, map { [$_->[0] + 10, 0, @$_[2, 3]] } @far);
    $book->close();
}

# The master workbook cut in half, and a text file under an .xls name.
{
    open(my $in, '<:raw', "$dir/calendar.xls") or die $!;
    local $/;
    my $bytes = <$in>;
    close $in;
    open(my $out, '>:raw', "$dir/truncated.xls") or die $!;
    print $out substr($bytes, 0, int(length($bytes) / 2));
    close $out;
    open(my $text, '>:raw:encoding(UTF-8)', "$dir/notxls.xls") or die $!;
    print $text "これは表計算のブックではありません。\n";
    close $text;
}
