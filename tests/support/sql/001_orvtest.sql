-- Procedures that only the tests call; loaded into the test instance's data database after sql/data.
-- Each sets @result, so a stale value from an earlier call on the same connection never shows.
DELIMITER //

-- Hands back its twelve arguments as one row, unchanged; @result = how many were not NULL.
CREATE OR REPLACE PROCEDURE orvtest_echo(
  IN a1 LONGBLOB, IN a2 LONGBLOB, IN a3 LONGBLOB, IN a4 LONGBLOB, IN a5 LONGBLOB, IN a6 LONGBLOB,
  IN a7 LONGBLOB, IN a8 LONGBLOB, IN a9 LONGBLOB, IN a10 LONGBLOB, IN a11 LONGBLOB, IN a12 LONGBLOB)
BEGIN
  SET @result = (a1 IS NOT NULL) + (a2 IS NOT NULL) + (a3 IS NOT NULL) + (a4 IS NOT NULL) + (a5 IS NOT NULL)
              + (a6 IS NOT NULL) + (a7 IS NOT NULL) + (a8 IS NOT NULL) + (a9 IS NOT NULL) + (a10 IS NOT NULL)
              + (a11 IS NOT NULL) + (a12 IS NOT NULL);
  SELECT a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12;
END //

-- One argument back as a row: the value and its length.
CREATE OR REPLACE PROCEDURE orvtest_echo1(IN a LONGBLOB)
BEGIN
  SET @result = IFNULL(LENGTH(a), -1);
  SELECT a, LENGTH(a);
END //

-- No arguments: one row of one column.
CREATE OR REPLACE PROCEDURE orvtest_one()
BEGIN
  SET @result = 1;
  SELECT 42;
END //

-- n rows of six columns: the row number, a text, a NULL, an empty text, the largest u64 and -n.
CREATE OR REPLACE PROCEDURE orvtest_rows(IN n INT)
BEGIN
  SET @result = n;
  SELECT seq, CONCAT('row', seq), NULL, '', 18446744073709551615, -n
    FROM seq_1_to_1000000 WHERE seq <= n ORDER BY seq;
END //

-- One cell of n bytes.
CREATE OR REPLACE PROCEDURE orvtest_blob(IN n INT)
BEGIN
  SET @result = n;
  SELECT REPEAT('x', n);
END //

-- No row set at all; @result = code.
CREATE OR REPLACE PROCEDURE orvtest_norows(IN code INT)
BEGIN
  SET @result = code;
END //

-- Leaves @result NULL.
CREATE OR REPLACE PROCEDURE orvtest_nullresult()
BEGIN
  SET @result = NULL;
  SELECT 1;
END //

-- Raises an error of its own number after setting @result.
CREATE OR REPLACE PROCEDURE orvtest_fail()
BEGIN
  SET @result = 9;
  SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 31001, MESSAGE_TEXT = 'orvtest_fail';
END //

-- Sends a row set, then fails.
CREATE OR REPLACE PROCEDURE orvtest_fail_late()
BEGIN
  SET @result = 9;
  SELECT 1;
  SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 31002, MESSAGE_TEXT = 'orvtest_fail_late';
END //

-- Waits ms milliseconds, then answers with one row.
CREATE OR REPLACE PROCEDURE orvtest_sleep(IN ms INT)
BEGIN
  SET @result = ms;
  DO SLEEP(ms / 1000);
  SELECT ms;
END //

DELIMITER ;
